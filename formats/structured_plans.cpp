/*
 * Recognises JSON, YAML or XML EXPLAIN output from the first lines of a text and turns it into
 * PostgreSQL's text plans. A rendering takes off psql's frame when there is one, then a reader for
 * the form drives a StructuredTextWriter, whose output goes through small wrapping sinks to the
 * caller's sink. The wrappers count or skip what was delivered, because a document may be read
 * twice: JSON falls back from the fast reader to the careful one, and a late key forces a second
 * pass with every node deferred. Stops are mapped back to lines and columns of the framed input.
 */
#include "structured_plans.h"

#include "psql_frame.h"
#include "structured_readers.h"
#include "structured_text_writer.h"

#include "plan/format.h"
#include "plan/text_util.h"

#include <algorithm>
#include <new>

namespace vendrel {
namespace {

// One line of the input, without its line break.
template <typename Char> struct LineView {
    std::basic_string_view<Char> text;
    size_t number = 0; // 1-based
};

// Splits text at line feeds without copying, so the lines stay valid only as long as the text
// does. A final line feed ends the last line and opens no further one: "a\nb\n" gives "a" and "b".
// Wholly empty text still gives one empty line, numbered 1.
template <typename Char> class LineReader {
public:
    explicit LineReader(std::basic_string_view<Char> text) : m_text(text) {}
    bool Next(LineView<Char> &line) {
        if (m_done)
            return false;
        const size_t end = m_text.find(Char('\n'), m_pos);
        std::basic_string_view<Char> t;
        if (end == std::basic_string_view<Char>::npos) {
            t = m_text.substr(m_pos);
            m_done = true;
            if (t.empty() && m_number > 0)
                return false;
        } else {
            t = m_text.substr(m_pos, end - m_pos);
            m_pos = end + 1;
        }
        // Drops one carriage return, so text with CR LF breaks gives the same lines as text with
        // LF alone.
        if (!t.empty() && t.back() == Char('\r'))
            t.remove_suffix(1);
        line = LineView<Char>{t, ++m_number};
        return true;
    }

private:
    std::basic_string_view<Char> m_text;
    size_t m_pos = 0;
    size_t m_number = 0;
    bool m_done = false;
};

std::u16string_view TrimLine(std::u16string_view s) {
    return Trim(s);
}

template <typename Char> bool IsAscii(std::basic_string_view<Char> s, std::string_view ascii) {
    // The four-iterator form of std::equal also compares lengths, so a mere prefix does not match.
    return std::equal(s.begin(), s.end(), ascii.begin(), ascii.end(),
                      [](Char c, char a) { return c == static_cast<Char>(a); });
}

template <typename Char> bool IsHeading(std::basic_string_view<Char> line) {
    return IsAscii(TrimLine(line), "QUERY PLAN");
}

template <typename Char> bool IsDashes(std::basic_string_view<Char> line) {
    const std::basic_string_view<Char> t = TrimLine(line);
    // The emptiness test is needed because all_of is true for an empty range, which would make a
    // blank line pass for a rule.
    return !t.empty() && std::all_of(t.begin(), t.end(), [](Char c) { return c == Char('-'); });
}

std::u16string_view SkipBlank(std::u16string_view s) {
    if (!s.empty() && s.front() == u'\xFEFF')
        s.remove_prefix(1);
    return TrimLeft(s);
}

// Judges by the first content line; second matters only after a YAML document marker or a quoted
// statement, where the first line alone does not settle it. The result is a guess from prefixes:
// the readers find out later whether the document is well formed.
std::optional<PlanForm> FormOfContent(std::u16string_view first, std::u16string_view second) {
    first = TrimLeft(first);
    if (first.starts_with(u"[") || first.starts_with(u"{"))
        return PlanForm::Json;
    // The tag is matched without its closing bracket, so an explain element with attributes is
    // recognised too.
    if (first.starts_with(u"<explain") || first.starts_with(u"<?xml"))
        return PlanForm::Xml;
    if (first.starts_with(u"- Plan:") || first.starts_with(u"Plan:") ||
        first.starts_with(u"- Query Text:"))
        return PlanForm::Yaml;
    // A YAML stream may open with its document marker.
    if (first == u"---") {
        second = TrimLeft(second);
        if (second.starts_with(u"- Plan:") || second.starts_with(u"Plan:") ||
            second.starts_with(u"- Query Text:") || second.starts_with(u"Query Text:"))
            return PlanForm::Yaml;
    }
    // auto_explain's YAML: the statement, quoted, then the plan.
    if (first.starts_with(u"Query Text: \"") && TrimLeft(second).starts_with(u"Plan:"))
        return PlanForm::Yaml;
    return std::nullopt;
}

// Keeps each plan's text whole, in UTF-16.
class CollectingSink : public RenderedPlanSink {
public:
    explicit CollectingSink(std::vector<RenderedPlan> &plans) : m_plans(plans) {}
    void Text(std::string_view utf8) override { m_text += FromUtf8(utf8); }
    void PlanEnd(std::string_view queryText) override {
        m_plans.push_back(RenderedPlan{std::move(m_text), FromUtf8(queryText)});
        m_text.clear();
    }
    bool DropPlanText() override {
        m_text.clear();
        return true;
    }

private:
    std::vector<RenderedPlan> &m_plans;
    std::u16string m_text;
};

// Passes on what the sink has not had yet: the careful reader, reading a text again after
// the fast one gave up, renders the same text up to that point.
class ResumingSink : public RenderedPlanSink {
public:
    ResumingSink(RenderedPlanSink &sink, size_t bytesHad, size_t plansHad)
        : m_sink(sink), m_bytesToSkip(bytesHad), m_plansToSkip(plansHad) {}
    void Text(std::string_view utf8) override {
        // A piece may straddle the point already reached: with 100 bytes left to skip and a piece
        // of 130, the last 30 go on. The byte count runs across plan ends, which are skipped by
        // their own count.
        const size_t skip = std::min(m_bytesToSkip, utf8.size());
        m_bytesToSkip -= skip;
        if (skip < utf8.size())
            m_sink.Text(utf8.substr(skip));
    }
    void PlanEnd(std::string_view queryText) override {
        if (m_plansToSkip > 0)
            --m_plansToSkip;
        else
            m_sink.PlanEnd(queryText);
    }
    bool DropPlanText() override { return m_sink.DropPlanText(); }

private:
    RenderedPlanSink &m_sink;
    size_t m_bytesToSkip;
    size_t m_plansToSkip;
};

// Counts what passes, for the careful reader to resume after.
class CountingSink : public RenderedPlanSink {
public:
    explicit CountingSink(RenderedPlanSink &sink) : m_sink(sink) {}
    // m_bytes and m_plans add up over the whole reading, while m_planBytes starts again at each
    // plan end. A value above zero there means that part of an unfinished plan has already reached
    // the sink.
    void Text(std::string_view utf8) override {
        m_bytes += utf8.size();
        m_planBytes += utf8.size();
        m_sink.Text(utf8);
    }
    void PlanEnd(std::string_view queryText) override {
        ++m_plans;
        m_planBytes = 0;
        m_sink.PlanEnd(queryText);
    }
    bool DropPlanText() override { return m_sink.DropPlanText(); }
    size_t m_bytes = 0;
    size_t m_planBytes = 0; // of the plan not yet ended
    size_t m_plans = 0;

private:
    RenderedPlanSink &m_sink;
};

// Passes on the plans after the first few, which the sink has had already.
class PlanSkippingSink : public RenderedPlanSink {
public:
    PlanSkippingSink(RenderedPlanSink &sink, size_t plansHad)
        : m_sink(sink), m_plansToSkip(plansHad) {}
    void Text(std::string_view utf8) override {
        if (m_plansToSkip == 0)
            m_sink.Text(utf8);
    }
    void PlanEnd(std::string_view queryText) override {
        if (m_plansToSkip > 0)
            --m_plansToSkip;
        else
            m_sink.PlanEnd(queryText);
    }
    // While a plan is being skipped nothing of it is passed on, so there is nothing to take back
    // and the answer is true without asking the sink.
    bool DropPlanText() override { return m_plansToSkip > 0 || m_sink.DropPlanText(); }

private:
    RenderedPlanSink &m_sink;
    size_t m_plansToSkip;
};

// An empty stop.reason means the reading succeeded.
struct FormRead {
    ReadStop stop;
    bool needsDeferredNodes = false;
};

// The writer is finished only if the reader did not stop, so the reader's own reason is never
// overwritten. A problem that shows up at the finish has no position of its own and is placed at
// the end of the document. The deferred-nodes flag is taken in both cases, since RenderUnguarded
// looks at it before the reason.
void FinishWriter(std::string_view document, StructuredTextWriter &writer, FormRead &read) {
    if (read.stop.reason.empty() && !writer.Finish()) {
        read.stop.reason = writer.Problem();
        LineAndColumnUtf8(document, document.size(), read.stop.line, read.stop.column);
    }
    read.needsDeferredNodes = writer.NeedsDeferredNodes();
}

FormRead ReadJson(std::string_view document, size_t readable, RenderedPlanSink &sink,
                  bool deferEveryNode) {
    // Declared outside the block because its totals are needed after the first writer is gone.
    CountingSink counted(sink);
    {
        StructuredTextWriter writer(counted, deferEveryNode);
        if (ReadOneJsonDocumentFast(document, readable, writer) && writer.Finish())
            return FormRead{};
    }
    // The careful reader starts again at the beginning with a fresh writer. The resuming sink
    // swallows the bytes and plan ends that the first attempt delivered, so the caller's sink sees
    // one continuous rendering.
    ResumingSink resumed(sink, counted.m_bytes, counted.m_plans);
    StructuredTextWriter writer(resumed, deferEveryNode);
    FormRead read;
    read.stop = ReadJsonDocuments(document, writer);
    FinishWriter(document, writer, read);
    return read;
}

FormRead ReadForm(PlanForm form, std::string_view document, size_t readable, RenderedPlanSink &sink,
                  bool deferEveryNode) {
    if (form == PlanForm::Json)
        return ReadJson(document, readable, sink, deferEveryNode);
    StructuredTextWriter writer(sink, deferEveryNode);
    FormRead read;
    read.stop = form == PlanForm::Yaml ? ReadYamlDocuments(document, writer)
                                       : ReadXmlDocuments(document, writer);
    FinishWriter(document, writer, read);
    return read;
}

const char16_t *FormName(PlanForm form) {
    switch (form) {
    case PlanForm::Json:
        return u"JSON";
    case PlanForm::Yaml:
        return u"YAML";
    case PlanForm::Xml:
        return u"XML";
    }
    return u"";
}

std::u16string OutOfMemoryMessage(PlanForm form) {
    return Format(u"%s を読めませんでした: メモリが足りません",
                  std::u16string_view(FormName(form)));
}

// Declared here because RenderStructuredPlans calls it ahead of its definition, which stands in a
// later block of the same unnamed namespace.
bool RenderUnguarded(std::string_view input, size_t readable, PlanForm form, RenderedPlanSink &sink,
                     std::u16string &error);

// How much of a framed input is unframed to see what it holds.
constexpr size_t kFramedHead = 64 * 1024;

} // namespace

// Converts piece by piece, so the temporary UTF-8 copy stays small beside a large plan. Callers
// pass the capacity of the result on as the readable size; a copy of the string need not keep that
// spare room.
std::string ToPaddedUtf8(std::u16string_view text) {
    constexpr size_t kPiece = size_t{1} << 20;
    std::string out;
    out.reserve(text.size() + kStructuredReadAhead);
    for (size_t i = 0; i < text.size();) {
        // Only a full piece with text after it can be shortened by the surrogate rule, so n never
        // falls to zero and the loop always advances.
        size_t n = std::min(kPiece, text.size() - i);
        // A surrogate pair stays in one piece.
        if (i + n < text.size() && (text[i + n - 1] & 0xFC00) == 0xD800)
            --n;
        out += ToUtf8(text.substr(i, n));
        i += n;
    }
    // The first reserve allows one byte per UTF-16 unit, which suits ASCII: 1000 units reserve
    // 1064 bytes and leave 64 spare. Other text takes up to three bytes a unit and may have used
    // up the margin, so it is made again here.
    if (out.capacity() - out.size() < kStructuredReadAhead)
        out.reserve(out.size() + kStructuredReadAhead);
    return out;
}

std::optional<PlanForm> DetectStructuredForm(std::u16string_view input) {
    input = SkipBlank(input);
    // Only the first few lines count: the heading, the dashes, then the content.
    LineReader reader(input.substr(0, std::min<size_t>(input.size(), 4096)));
    LineView<char16_t> line;
    std::vector<std::u16string_view> firsts;
    // Four lines are enough: heading, rule, first content line and the one after it, which
    // FormOfContent may need.
    while (firsts.size() < 4 && reader.Next(line))
        firsts.push_back(line.text);
    size_t i = 0;
    // Dashes are skipped only below a heading. A first line of "---" without one must reach
    // FormOfContent, where it counts as a YAML document marker.
    if (i < firsts.size() && IsHeading(firsts[i])) {
        ++i;
        if (i < firsts.size() && IsDashes(firsts[i]))
            ++i;
    }
    if (i < firsts.size())
        if (const std::optional<PlanForm> form = FormOfContent(
                firsts[i], i + 1 < firsts.size() ? firsts[i + 1] : std::u16string_view()))
            return form;
    // Any other frame psql prints (borders, line styles, expanded output, a copied session):
    // its start, unframed, tells.
    if (!MayBePsqlFramed(input))
        return std::nullopt;
    const Unframed unframed = TakeOffPsqlFrame(ToUtf8(input.substr(0, kFramedHead)));
    if (!unframed.framed)
        return std::nullopt;
    // The decoded start needs a name of its own, because the reader and the collected lines are
    // views into it.
    const std::u16string start = FromUtf8(unframed.text.substr(0, 4096));
    LineReader inner{std::u16string_view(start)};
    std::vector<std::u16string_view> lines;
    while (lines.size() < 2 && inner.Next(line))
        if (!TrimLine(line.text).empty())
            lines.push_back(line.text);
    return lines.empty() ? std::nullopt
                         : FormOfContent(lines[0], lines.size() > 1 ? lines[1] : u"");
}

namespace {

// Where the first byte that is not part of well-formed UTF-8 stands, or npos.
size_t FirstInvalidUtf8(std::string_view bytes) {
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF; // the range of the second byte
        // Lead bytes C0 and C1 are left out, since they could only begin overlong forms of ASCII.
        // They fall through to the last branch, as do stray continuation bytes and F5 to FF.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            // After E0 a second byte below A0 would be an overlong form, and after ED one above 9F
            // would encode a surrogate.
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            // After F0 a second byte below 90 would be overlong, and after F4 one above 8F would
            // lie beyond U+10FFFF.
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return i;
        }
        // The length is tested first, so no byte past the end is read. A sequence that is cut
        // short or broken is reported at its lead byte.
        if (i + length > n || b[i + 1] < low || b[i + 1] > high)
            return i;
        for (size_t k = 2; k < length; ++k)
            if (b[i + k] < 0x80 || b[i + k] > 0xBF)
                return i;
        i += length;
    }
    return std::string_view::npos;
}

} // namespace

std::optional<std::u16string> InvalidUtf8InStructuredPlan(std::string_view bytes) {
    // A UTF-16 byte order mark says the text is not meant to be UTF-8, so no complaint is made.
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        return std::nullopt;
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    const size_t at = FirstInvalidUtf8(bytes);
    if (at == std::string_view::npos)
        return std::nullopt;
    // The form is detected from the well-formed bytes before the fault, at most 64 KiB of them.
    // When they do not look like a plan the caller gets no message.
    const std::optional<PlanForm> form =
        DetectStructuredForm(FromUtf8(bytes.substr(0, std::min<size_t>(at, 64 * 1024))));
    if (!form)
        return std::nullopt;
    size_t line = 0, column = 0;
    LineAndColumnUtf8(bytes, at, line, column);
    return Format(
        u"%s を読めませんでした (行 %lld, 列 %lld): UTF-8 として正しくないバイトがあります",
        std::u16string_view(FormName(*form)), static_cast<int64_t>(line),
        static_cast<int64_t>(column));
}

// All or nothing: plans is emptied first and again on every failure, although the sink may have
// added finished plans by then. The catch here covers the conversion to UTF-8, which runs before
// the guarded overload is entered.
bool RenderStructuredPlans(std::u16string_view input, PlanForm form,
                           std::vector<RenderedPlan> &plans, std::u16string &error) {
    plans.clear();
    try {
        const std::string utf8 = ToPaddedUtf8(input);
        CollectingSink sink(plans);
        if (RenderStructuredPlans(utf8, utf8.capacity(), form, sink, error))
            return true;
    } catch (const std::bad_alloc &) {
        error = OutOfMemoryMessage(form);
    }
    plans.clear();
    return false;
}

bool RenderStructuredPlans(std::string_view input, size_t readable, PlanForm form,
                           RenderedPlanSink &sink, std::u16string &error) {
    error.clear();
    try {
        return RenderUnguarded(input, readable, form, sink, error);
    } catch (const std::bad_alloc &) {
        // The reading is dropped whole; whatever was loaded before stays.
        error = OutOfMemoryMessage(form);
        return false;
    }
}

namespace {

// Takes off the frame, reads once with nodes streamed, and reads a second time if a late key asks
// for it. Allocation failures are left to the caller to catch.
bool RenderUnguarded(std::string_view input, size_t readable, PlanForm form, RenderedPlanSink &sink,
                     std::u16string &error) {
    // Most inputs are bare: the start tells, and the whole input is not walked for a frame.
    const Unframed unframed =
        MayBePsqlFramed(FromUtf8(input.substr(0, 4096))) ? TakeOffPsqlFrame(input) : Unframed{};
    // The document may be a view into unframed.text, so unframed has to live until both readings
    // are over.
    const std::string_view document = unframed.framed ? std::string_view(unframed.text) : input;
    const size_t documentReadable = unframed.framed ? unframed.text.capacity() : readable;
    CountingSink counted(sink);
    FormRead read = ReadForm(form, document, documentReadable, counted, false);
    // This comes before the stop is looked at: a reason from the first reading is discarded,
    // because the second reading replaces its result.
    if (read.needsDeferredNodes) {
        // A key came after a node's children although the node began as the server writes
        // one: read again, every node written when it closes.
        if (counted.m_planBytes > 0 && !counted.DropPlanText()) {
            error = Format(u"%s を読めませんでした: ノードの子の後にキーがあり、"
                           u"書き出した部分を取り消せません",
                           std::u16string_view(FormName(form)));
            return false;
        }
        // Say two plans ended and a third was half written: the third's text has been dropped, the
        // rerun renders from the first plan, two are skipped, and the third goes through from its
        // start.
        PlanSkippingSink rest(sink, counted.m_plans);
        read = ReadForm(form, document, documentReadable, rest, true);
    }
    const ReadStop &stop = read.stop;
    if (stop.reason.empty())
        return true;
    size_t line = std::max<size_t>(stop.line, 1);
    size_t column = std::max<size_t>(stop.column, 1);
    if (unframed.framed && line <= unframed.originLine.size()) {
        column += unframed.originShift[line - 1];
        line = unframed.originLine[line - 1];
    }
    error = Format(u"%s を読めませんでした (行 %lld, 列 %lld): %s",
                   std::u16string_view(FormName(form)), static_cast<int64_t>(line),
                   static_cast<int64_t>(column), std::u16string_view(FromUtf8(stop.reason)));
    // One line, whatever the library said.
    std::replace(error.begin(), error.end(), u'\n', u' ');
    return false;
}

} // namespace

} // namespace vendrel
