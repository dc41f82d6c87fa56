// JSON through nlohmann::json's SAX parser: it keeps each floating number's text as written
// (the text format prints the same digits), nests without recursion and says exactly where
// it stopped. The fast reader leaves to it every text it cannot read.
#include "structured_readers.h"

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <iterator>

namespace vendrel {
namespace {

// Walks the text and remembers how far the parser has read, so that a document's
// end and the place of a problem the writer finds are known.
struct CountingIterator {
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = const char &;

    const char *p = nullptr;
    const char **furthest = nullptr;

    reference operator*() const { return *p; }
    CountingIterator &operator++() {
        ++p;
        if (p > *furthest)
            *furthest = p;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator old = *this;
        ++*this;
        return old;
    }
    bool operator==(const CountingIterator &o) const { return p == o.p; }
    bool operator!=(const CountingIterator &o) const { return p != o.p; }
};

class JsonEvents : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit JsonEvents(StructuredTextWriter &writer) : m_writer(writer) {}

    bool null() override { return m_writer.Scalar("null"); }
    bool boolean(bool v) override { return m_writer.Scalar(v ? "true" : "false"); }
    bool number_integer(number_integer_t v) override { return m_writer.Scalar(std::to_string(v)); }
    bool number_unsigned(number_unsigned_t v) override {
        return m_writer.Scalar(std::to_string(v));
    }
    bool number_float(number_float_t, const string_t &text) override {
        return m_writer.Scalar(text);
    }
    bool string(string_t &v) override { return m_writer.Scalar(v); }
    bool binary(binary_t &) override { return m_writer.Scalar(""); }
    bool start_object(std::size_t) override { return m_writer.StartObject(); }
    bool key(string_t &v) override { return m_writer.Key(v); }
    bool end_object() override { return m_writer.End(); }
    bool start_array(std::size_t) override { return m_writer.StartArray(); }
    bool end_array() override { return m_writer.End(); }
    bool parse_error(std::size_t, const std::string &,
                     const nlohmann::detail::exception &e) override {
        m_syntax = e.what();
        return false;
    }

    std::string m_syntax;

private:
    StructuredTextWriter &m_writer;
};

// A token as the parser names it ("number literal", "']'"), in the message's words.
std::string TokenName(std::string_view token) {
    if (token == "'[', '{', or a literal")
        return "値";
    if (token == "string literal")
        return "文字列";
    if (token == "number literal")
        return "数値";
    for (const char *literal : {"true", "false", "null"})
        if (token == std::string(literal) + " literal")
            return literal;
    return std::string(token);
}

// The parts one after the other, with a blank where a word in ASCII meets Japanese, as the
// other messages write "\"Plan\" がありません".
std::string Sentence(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) {
        if (!text.empty() && !part.empty()) {
            const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
            const char before = text.back();
            const char after = part.front();
            if ((ascii(before) && before != '(' && !ascii(after)) ||
                (!ascii(before) && ascii(after) && after != '('))
                text += ' ';
        }
        text += part;
    }
    return text;
}

bool StartsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

// "[json.exception.parse_error.101] parse error at line 3, column 14: syntax error while
// parsing object - unexpected end of input; expected '}'" in Japanese, without its place,
// which the message gives in its own words. What a cut or mistyped document gives is
// translated; the rare rest stays as the library words it.
std::string SyntaxReason(const std::string &what) {
    const size_t colon = what.find(": ");
    const std::string reason = colon == std::string::npos ? what : what.substr(colon + 2);
    const size_t dash = reason.find(" - ");
    const std::string_view detail = dash == std::string::npos
                                        ? std::string_view(reason)
                                        : std::string_view(reason).substr(dash + 3);
    if (StartsWith(detail, "unexpected ")) {
        // "unexpected TOKEN; expected TOKEN", the second part only when the parser knows.
        std::string_view found = detail.substr(11);
        std::string_view expected;
        if (const size_t semicolon = found.find("; expected ");
            semicolon != std::string_view::npos) {
            expected = found.substr(semicolon + 11);
            found = found.substr(0, semicolon);
        }
        if (found == "end of input")
            return expected.empty()
                       ? "途中で終わっています"
                       : Sentence({"途中で終わっています (", TokenName(expected), "がありません)"});
        if (expected == "end of input")
            return Sentence({"文書の終わりの後に", TokenName(found), "があります"});
        if (expected.empty())
            return Sentence({"ここに", TokenName(found), "は置けません"});
        return Sentence({TokenName(expected), "があるべき所に", TokenName(found), "があります"});
    }
    if (StartsWith(detail, "invalid literal"))
        return "正しくない文字があります";
    if (StartsWith(detail, "invalid number"))
        return "数値が正しくありません";
    if (StartsWith(detail, "invalid string: missing closing quote"))
        return "文字列が閉じないまま終わっています";
    if (StartsWith(detail, "invalid string: control character"))
        return "文字列に制御文字がそのまま入っています";
    if (StartsWith(detail, "invalid string: ill-formed UTF-8"))
        return "UTF-8 として正しくないバイトがあります";
    if (StartsWith(detail, "invalid string"))
        return "文字列のエスケープが正しくありません";
    return reason;
}

bool IsJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

ReadStop ReadJsonDocuments(std::string_view text, StructuredTextWriter &writer) {
    ReadStop stop;
    const char *const begin = text.data();
    const char *const end = begin + text.size();
    const char *pos = begin;
    while (true) {
        while (pos != end && IsJsonSpace(*pos))
            ++pos;
        if (pos == end)
            break;
        const char *furthest = pos;
        JsonEvents events(writer);
        const bool ok = nlohmann::json::sax_parse(CountingIterator{pos, &furthest},
                                                  CountingIterator{end, &furthest}, &events,
                                                  nlohmann::json::input_format_t::json, false);
        if (!ok || !writer.AtTopLevel()) {
            stop.reason = !events.m_syntax.empty()    ? SyntaxReason(events.m_syntax)
                          : !writer.Problem().empty() ? writer.Problem()
                                                      : std::string("途中で終わっています");
            // The parser has read one character past the token it stopped at.
            const size_t at = static_cast<size_t>(furthest - begin);
            LineAndColumnUtf8(text, at > 0 ? at - 1 : 0, stop.line, stop.column);
            return stop;
        }
        if (furthest == pos)
            break;
        pos = furthest;
    }
    return stop;
}

void LineAndColumnUtf8(std::string_view text, size_t offset, size_t &line, size_t &column) {
    line = 1;
    column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
}

} // namespace vendrel
