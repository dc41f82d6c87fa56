// XML through expat: a streaming parser that reports line and column, expands no external
// entities and guards against entity amplification on its own.
#include "structured_readers.h"

#include <expat.h>

#include <memory>
#include <vector>

namespace vendrel {
namespace {

struct ParserDeleter {
    void operator()(XML_ParserStruct *p) const { XML_ParserFree(p); }
};

// XML has no arrays: an element is one when its children are the items PostgreSQL's XML
// output writes for lists and repeated groups.
bool IsItemElement(std::string_view parent, std::string_view child) {
    if (parent == "Plans" || parent == "Workers" || parent == "Triggers" ||
        parent == "Grouping-Sets" || parent == "Group-Keys" || parent == "Hash-Keys" ||
        parent == "Target-Tables")
        return true;
    return child == "Item";
}

bool IsBlankLines(std::string_view text) {
    return text.find('\n') != std::string_view::npos &&
           text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

struct Element {
    std::string name;
    bool started = false; // its object or array event has gone out
    bool array = false;
    bool sawFullSort = false;
    bool sawSortSpace = false;
    std::string text;
};

struct XmlState {
    XML_Parser parser = nullptr;
    StructuredTextWriter *writer = nullptr;
    std::vector<Element> stack;
    bool failed = false;
    std::string refusal;    // why the reader stopped, when it was not the writer
    bool ended = false;     // the document element closed
    XML_Index failedAt = 0; // where the event the writer refused begins

    void Fail() {
        if (!failed) {
            failed = true;
            failedAt = XML_GetCurrentByteIndex(parser);
            XML_StopParser(parser, XML_FALSE);
        }
    }

    // Local name: the namespace PostgreSQL declares is not part of the tag.
    static std::string_view LocalName(const char *name) {
        std::string_view n(name);
        const size_t sep = n.rfind('|');
        return sep == std::string_view::npos ? n : n.substr(sep + 1);
    }

    void Start(const char *rawName) {
        if (failed)
            return;
        const std::string_view name = LocalName(rawName);
        if (!stack.empty()) {
            Element &parent = stack.back();
            if (!parent.started) {
                // The document element is the list of queries, or, from auto_explain,
                // the query itself.
                parent.array =
                    stack.size() == 1 ? name == "Query" : IsItemElement(parent.name, name);
                parent.started = true;
                if (!(parent.array ? writer->StartArray() : writer->StartObject()))
                    return Fail();
            }
            if (!parent.array) {
                std::string key(name);
                // Both incremental sort groups are written under one tag, and so are
                // their memory and disk figures; PostgreSQL writes them in this order.
                if (name == "Incremental-Sort-Groups") {
                    key = parent.sawFullSort ? "Pre-sorted-Groups" : "Full-sort-Groups";
                    parent.sawFullSort = true;
                } else if (name == "Sort-Space" && parent.name == "Incremental-Sort-Groups") {
                    key = parent.sawSortSpace ? "Sort-Space-Disk" : "Sort-Space-Memory";
                    parent.sawSortSpace = true;
                }
                if (!writer->Key(key))
                    return Fail();
            }
        }
        Element e;
        e.name = std::string(name);
        stack.push_back(std::move(e));
    }

    void End() {
        if (failed || stack.empty())
            return;
        Element &e = stack.back();
        // An element that holds only the indentation of its lines is an empty list (a
        // grouping set with no key); a value of its own never spans lines.
        const bool emptyList = !e.started && IsBlankLines(e.text);
        const bool ok = e.started   ? writer->End()
                        : emptyList ? writer->StartArray() && writer->End()
                                    : writer->Scalar(e.text);
        stack.pop_back();
        if (!ok)
            return Fail();
        ended = stack.empty();
    }

    void Text(const char *s, int len) {
        if (!failed && !stack.empty() && !stack.back().started)
            stack.back().text.append(s, static_cast<size_t>(len));
    }
};

// The server writes no document type: one in the input could only declare entities, whose
// expansion would make a small file large, or point at files outside it.
void XMLCALL OnDoctype(void *data, const XML_Char *, const XML_Char *, const XML_Char *, int) {
    XmlState &state = *static_cast<XmlState *>(data);
    state.refusal = "DOCTYPE 宣言のある XML は読みません";
    state.Fail();
}

void XMLCALL OnStart(void *data, const XML_Char *name, const XML_Char **) {
    static_cast<XmlState *>(data)->Start(name);
}
void XMLCALL OnEnd(void *data, const XML_Char *) {
    static_cast<XmlState *>(data)->End();
}
void XMLCALL OnText(void *data, const XML_Char *s, int len) {
    static_cast<XmlState *>(data)->Text(s, len);
}

bool IsXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// expat's reason in Japanese for what a cut or mistyped document gives; the rare rest
// stays as the library words it.
std::string ErrorReason(XML_Error code) {
    switch (code) {
    case XML_ERROR_NO_ELEMENTS:
    case XML_ERROR_UNCLOSED_TOKEN:
    case XML_ERROR_PARTIAL_CHAR:
    case XML_ERROR_UNCLOSED_CDATA_SECTION:
        return "途中で終わっています";
    case XML_ERROR_INVALID_TOKEN:
        return "正しくない文字があります";
    case XML_ERROR_BAD_CHAR_REF:
        return "正しくない文字参照があります";
    case XML_ERROR_SYNTAX:
        return "構文が正しくありません";
    case XML_ERROR_TAG_MISMATCH:
        return "終了タグが開始タグと合いません";
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
        return "文書の要素の後に余分な内容があります";
    case XML_ERROR_UNDEFINED_ENTITY:
        return "定義されていない実体参照があります";
    case XML_ERROR_DUPLICATE_ATTRIBUTE:
        return "同じ属性が二つあります";
    default:
        return XML_ErrorString(code);
    }
}

} // namespace

ReadStop ReadXmlDocuments(std::string_view utf8, StructuredTextWriter &writer) {
    ReadStop stop;
    size_t pos = 0;
    while (true) {
        while (pos < utf8.size() && IsXmlSpace(utf8[pos]))
            ++pos;
        if (pos >= utf8.size())
            return stop;
        std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreateNS("UTF-8", '|'));
        if (!parser) {
            stop.reason = "XML を読む準備ができませんでした";
            return stop;
        }
        XmlState state;
        state.parser = parser.get();
        state.writer = &writer;
        XML_SetUserData(parser.get(), &state);
        XML_SetElementHandler(parser.get(), OnStart, OnEnd);
        XML_SetCharacterDataHandler(parser.get(), OnText);
        XML_SetStartDoctypeDeclHandler(parser.get(), OnDoctype);
        const std::string_view rest = utf8.substr(pos);
        // Feed in slices that grow from small: expat takes an int length, and a document
        // among many is read without the rest of the input behind it.
        constexpr size_t kLargestSlice = size_t{1} << 24;
        size_t slice = 4096;
        XML_Status status = XML_STATUS_OK;
        for (size_t off = 0; off < rest.size() && status == XML_STATUS_OK && !state.ended;) {
            const size_t n = std::min(slice, rest.size() - off);
            status = XML_Parse(parser.get(), rest.data() + off, static_cast<int>(n),
                               off + n == rest.size() ? XML_TRUE : XML_FALSE);
            off += n;
            slice = std::min(slice * 2, kLargestSlice);
            if (status == XML_STATUS_OK && state.ended && off < rest.size()) {
                // The document closed inside this slice: what follows is the next one,
                // found by feeding expat up to the next byte that is not white space.
                size_t next = off;
                while (next < rest.size() && IsXmlSpace(rest[next]))
                    ++next;
                const bool last = next == rest.size();
                const size_t fed = last ? next - off : next + 1 - off;
                status = XML_Parse(parser.get(), rest.data() + off, static_cast<int>(fed),
                                   last ? XML_TRUE : XML_FALSE);
                break;
            }
        }
        if (status == XML_STATUS_OK && rest.empty())
            status = XML_Parse(parser.get(), "", 0, XML_TRUE);
        const XML_Error code = XML_GetErrorCode(parser.get());
        // The next document begins where expat found content after the first one's end.
        if (status == XML_STATUS_ERROR && code == XML_ERROR_JUNK_AFTER_DOC_ELEMENT && state.ended &&
            writer.AtTopLevel()) {
            const XML_Index at = XML_GetCurrentByteIndex(parser.get());
            if (at > 0 && static_cast<size_t>(at) < rest.size()) {
                pos += static_cast<size_t>(at);
                continue;
            }
        }
        if (status == XML_STATUS_OK && state.ended)
            return stop;
        const XML_Index at = state.failed ? state.failedAt : XML_GetCurrentByteIndex(parser.get());
        LineAndColumnUtf8(utf8, pos + (at > 0 ? static_cast<size_t>(at) : 0), stop.line,
                          stop.column);
        if (state.failed)
            stop.reason = state.refusal.empty() ? writer.Problem() : state.refusal;
        else if (status == XML_STATUS_OK)
            stop.reason = "途中で終わっています";
        else
            stop.reason = ErrorReason(code);
        return stop;
    }
}

} // namespace vendrel
