#include "structured_plans.h"

#include "structured_readers.h"
#include "structured_text_writer.h"

#include "plan/format.h"
#include "plan/text_util.h"

#include <algorithm>

namespace vendrel {
namespace {

// One line of the input, without its line break.
struct LineView {
    std::u16string_view text;
    size_t number = 0; // 1-based
};

class LineReader {
public:
    explicit LineReader(std::u16string_view text) : m_text(text) {}
    bool Next(LineView &line) {
        if (m_done)
            return false;
        const size_t end = m_text.find(u'\n', m_pos);
        std::u16string_view t;
        if (end == std::u16string_view::npos) {
            t = m_text.substr(m_pos);
            m_done = true;
            if (t.empty() && m_number > 0)
                return false;
        } else {
            t = m_text.substr(m_pos, end - m_pos);
            m_pos = end + 1;
        }
        if (!t.empty() && t.back() == u'\r')
            t.remove_suffix(1);
        line = LineView{t, ++m_number};
        return true;
    }

private:
    std::u16string_view m_text;
    size_t m_pos = 0;
    size_t m_number = 0;
    bool m_done = false;
};

bool IsHeading(std::u16string_view line) {
    return Trim(line) == u"QUERY PLAN";
}

bool IsDashes(std::u16string_view line) {
    const std::u16string_view t = Trim(line);
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char16_t c) { return c == u'-'; });
}

// psql's row-count footer: "(1 row)", "(3 rows)".
bool IsFooter(std::u16string_view line) {
    std::u16string_view t = Trim(line);
    if (t.size() < 6 || t.front() != u'(' || t.back() != u')')
        return false;
    t = t.substr(1, t.size() - 2);
    size_t digits = 0;
    while (digits < t.size() && IsDigit(t[digits]))
        ++digits;
    return digits > 0 && (t.substr(digits) == u" row" || t.substr(digits) == u" rows");
}

std::u16string_view SkipBlank(std::u16string_view s) {
    if (!s.empty() && s.front() == u'\xFEFF')
        s.remove_prefix(1);
    return TrimLeft(s);
}

std::optional<PlanForm> FormOfContent(std::u16string_view first, std::u16string_view second) {
    first = TrimLeft(first);
    if (first.starts_with(u"[") || first.starts_with(u"{"))
        return PlanForm::Json;
    if (first.starts_with(u"<explain") || first.starts_with(u"<?xml"))
        return PlanForm::Xml;
    if (first.starts_with(u"- Plan:") || first.starts_with(u"Plan:") ||
        first.starts_with(u"- Query Text:"))
        return PlanForm::Yaml;
    // auto_explain's YAML: the statement, quoted, then the plan.
    if (first.starts_with(u"Query Text: \"") && TrimLeft(second).starts_with(u"Plan:"))
        return PlanForm::Yaml;
    return std::nullopt;
}

// The document text with psql's framing taken off, and where each of its lines came from.
struct Unframed {
    bool framed = false;
    std::u16string text;
    std::vector<size_t> originLine;  // per document line, 1-based
    std::vector<size_t> originShift; // columns removed before the document's column 1
};

// psql's framing stands at the start: its heading is the first line that is not blank.
bool StartsWithHeading(std::u16string_view input) {
    LineReader reader(SkipBlank(input).substr(0, 4096));
    LineView first;
    return reader.Next(first) && IsHeading(first.text);
}

Unframed TakeOffFraming(std::u16string_view input) {
    Unframed out;
    if (!StartsWithHeading(input))
        return out;
    LineReader reader(input);
    LineView line;
    bool inBlock = false;
    bool aligned = false;
    std::vector<LineView> lines;
    while (reader.Next(line))
        lines.push_back(line);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::u16string_view t = lines[i].text;
        if (!inBlock) {
            if (IsHeading(t)) {
                out.framed = true;
                inBlock = true;
                aligned = i + 1 < lines.size() && IsDashes(lines[i + 1].text);
                if (aligned)
                    ++i;
                continue;
            }
            // Between results psql prints its \timing lines; anything else is read.
            if (Trim(t).empty() || t.starts_with(u"Time: "))
                continue;
        } else if (IsFooter(t)) {
            inBlock = false;
            continue;
        }
        size_t shift = 0;
        if (inBlock && aligned) {
            if (!t.empty() && t.front() == u' ') {
                t.remove_prefix(1);
                shift = 1;
            }
            if (!t.empty() && t.back() == u'+')
                t.remove_suffix(1);
            while (!t.empty() && t.back() == u' ')
                t.remove_suffix(1);
        }
        out.text += t;
        out.text += u'\n';
        out.originLine.push_back(lines[i].number);
        out.originShift.push_back(shift);
    }
    return out;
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

} // namespace

std::optional<PlanForm> DetectStructuredForm(std::u16string_view input) {
    input = SkipBlank(input);
    // Only the first few lines count: the heading, the dashes, then the content.
    LineReader reader(input.substr(0, std::min<size_t>(input.size(), 4096)));
    LineView line;
    std::vector<std::u16string_view> firsts;
    while (firsts.size() < 4 && reader.Next(line))
        firsts.push_back(line.text);
    size_t i = 0;
    if (i < firsts.size() && IsHeading(firsts[i])) {
        ++i;
        if (i < firsts.size() && IsDashes(firsts[i]))
            ++i;
    }
    if (i >= firsts.size())
        return std::nullopt;
    return FormOfContent(firsts[i], i + 1 < firsts.size() ? firsts[i + 1] : std::u16string_view());
}

bool RenderStructuredPlans(std::u16string_view input, PlanForm form,
                           std::vector<RenderedPlan> &plans, std::u16string &error) {
    plans.clear();
    error.clear();
    Unframed unframed = TakeOffFraming(input);
    const std::u16string_view document =
        unframed.framed ? std::u16string_view(unframed.text) : input;
    StructuredTextWriter writer(plans);
    writer.ReserveOutput(document.size());
    ReadStop stop;
    if (form == PlanForm::Json) {
        stop = ReadJsonDocuments(document, writer);
    } else {
        const std::string utf8 = ToUtf8(document);
        stop = form == PlanForm::Yaml ? ReadYamlDocuments(utf8, writer)
                                      : ReadXmlDocuments(utf8, writer);
    }
    if (stop.reason.empty() && !writer.Finish()) {
        stop.reason = writer.Problem();
        LineAndColumn(document, document.size(), stop.line, stop.column);
    }
    if (stop.reason.empty())
        return true;
    plans.clear();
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

} // namespace vendrel
