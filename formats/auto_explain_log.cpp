#include "auto_explain_log.h"

#include "jsonlog_message.h"
#include "plan/char_scan.h"
#include "plan/format.h"
#include "plan/node_line.h"
#include "plan/text_util.h"
#include "structured_plans.h"
#include "text_plan_scan.h"

#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace vendrel {

namespace {

// Calls f(line) for every line of text, as the parser splits lines: "\r\n", "\n" or a lone
// "\r" ends one, and nothing behind a zero character is read.
template <class F> void ForEachLine(std::u16string_view text, F &&f) {
    const size_t n = text.size();
    size_t pos = 0;
    while (pos < n) {
        const size_t end = FindLineEnd(text, pos);
        f(text.substr(pos, end - pos));
        if (end < n && text[end] == u'\0')
            return;
        pos = (end + 1 < n && text[end] == u'\r' && text[end + 1] == u'\n') ? end + 2 : end + 1;
    }
}

// The first line of a log message in a log whose continuation lines have no tab: after the
// prefix, a severity and its two spaces ("LOG:  ", "ERROR:  ", "STATEMENT:  " ...). Plan
// and query lines that begin with a space, or carry no severity word, stay in the entry.
bool IsLogMessageLine(std::u16string_view line) {
    static constexpr std::array<std::u16string_view, 13> kSeverities = {
        u"LOG",  u"ERROR",   u"WARNING", u"FATAL", u"PANIC",    u"STATEMENT", u"DETAIL",
        u"HINT", u"CONTEXT", u"NOTICE",  u"INFO",  u"LOCATION", u"DEBUG"};
    if (line.empty() || IsSpace(line.front()))
        return false;
    for (size_t at = line.find(u":  "); at != std::u16string_view::npos;
         at = line.find(u":  ", at + 1)) {
        const std::u16string_view before = line.substr(0, at);
        for (const std::u16string_view severity : kSeverities) {
            if (!before.ends_with(severity))
                continue;
            // A whole word: "XLOG:  " is no severity.
            const size_t start = before.size() - severity.size();
            if (start == 0 || !(before[start - 1] >= u'A' && before[start - 1] <= u'Z'))
                return true;
        }
    }
    return false;
}

size_t Indentation(std::u16string_view line) {
    size_t n = 0;
    while (n < line.size() && (line[n] == u' ' || line[n] == u'\t'))
        ++n;
    return n;
}

// The sections the server prints after a plan, at the plan's own indentation.
bool IsAfterPlanSection(std::u16string_view trimmed) {
    static constexpr std::array<std::u16string_view, 9> kSections = {
        u"Planning Time:", u"Execution Time:",   u"Planning:",      u"Settings:",        u"JIT:",
        u"Trigger ",       u"Query Identifier:", u"Serialization:", u"Query Parameters:"};
    for (const std::u16string_view section : kSections)
        if (trimmed.starts_with(section))
            return true;
    return false;
}

// Whether the plan can start at lines[k]: a node line without an arrow (a root), every
// later line further in, apart from the sections after a plan, and no node after those.
bool PlanStartsAt(const std::vector<std::u16string_view> &lines, size_t k) {
    if (!IsNodeLine(lines[k]) || TrimLeft(lines[k]).starts_with(u"->"))
        return false;
    const size_t rootIndent = Indentation(lines[k]);
    bool afterPlan = false;
    for (size_t j = k + 1; j < lines.size(); ++j) {
        const std::u16string_view trimmed = Trim(lines[j]);
        if (trimmed.empty())
            continue;
        if (Indentation(lines[j]) <= rootIndent) {
            if (!IsAfterPlanSection(trimmed))
                return false;
            afterPlan = true;
        } else if (afterPlan && IsNodeLine(lines[j])) {
            return false;
        }
    }
    return true;
}

// A header's duration as an entry keeps it: none when the header's figure was no number.
std::optional<double> EntryDuration(double durationMs) {
    if (std::isnan(durationMs))
        return std::nullopt;
    return durationMs;
}

// Collects the entries of one log into the parser's text, one after the other.
class EntryCollector {
public:
    // A log's plans take less room than the log itself (prefixes, tabs and JSON syntax go):
    // one allocation, no copies as the text grows, and only the pages written are touched.
    explicit EntryCollector(size_t logChars) { m_text.reserve(logChars); }

    void Add(double durationMs, std::vector<std::u16string_view> &lines) {
        while (!lines.empty() && Trim(lines.back()).empty())
            lines.pop_back();
        size_t i = 0;
        while (i < lines.size() && Trim(lines[i]).empty())
            ++i;
        if (i == lines.size())
            return;
        const std::u16string_view first = TrimLeft(lines[i]);
        if (first.front() == u'{' || first.front() == u'<') {
            AddStructured(durationMs, lines, i, true);
            return;
        }
        // The YAML form also begins with "Query Text:"; it has no node line.
        if (!AddText(durationMs, lines, i))
            AddStructured(durationMs, lines, i, false);
    }

    // Moves the plans into input; false when the log gave none.
    bool Finish(PlanInput &input) {
        if (m_plans.empty()) {
            input.error = m_firstError;
            if (!input.error.empty())
                input.text = std::make_shared<const std::u16string>();
            return false;
        }
        input.text = std::make_shared<const std::u16string>(std::move(m_text));
        input.plans = std::move(m_plans);
        if (m_unread > 0)
            input.warning =
                Format(u"ログの auto_explain 項目のうち %d 件を読めませんでした。%s",
                       static_cast<int32_t>(m_unread), std::u16string_view(m_firstError));
        return true;
    }

    void CountUnread(std::u16string_view error) {
        ++m_unread;
        if (m_firstError.empty())
            m_firstError = error;
    }

private:
    // unknownIsUnread: an entry in no structured form counts as one that could not be read.
    void AddStructured(double durationMs, const std::vector<std::u16string_view> &lines,
                       size_t from, bool unknownIsUnread) {
        std::u16string document;
        for (size_t k = from; k < lines.size(); ++k) {
            document += lines[k];
            document += u'\n';
        }
        const std::optional<PlanForm> form = DetectStructuredForm(document);
        if (!form && !unknownIsUnread)
            return;
        std::vector<RenderedPlan> rendered;
        std::u16string error;
        if (!form || !RenderStructuredPlans(document, *form, rendered, error)) {
            CountUnread(form ? error : u"ログ項目のプランが読める形式ではありません。");
            return;
        }
        for (RenderedPlan &plan : rendered) {
            const size_t begin = m_text.size();
            m_text += plan.text;
            if (!m_text.empty() && m_text.back() != u'\n')
                m_text += u'\n';
            m_plans.push_back(PlanInputEntry{begin, m_text.size(), EntryDuration(durationMs),
                                             std::move(plan.queryText)});
        }
    }

    // "Query Text: ..." (its statement may run over several lines), then the plan's lines.
    // False when no plan line follows.
    bool AddText(double durationMs, const std::vector<std::u16string_view> &lines, size_t k) {
        constexpr std::u16string_view kQueryText = u"Query Text:";
        std::u16string queryText;
        if (lines[k].starts_with(kQueryText)) {
            std::u16string_view statement = lines[k].substr(kQueryText.size());
            if (statement.starts_with(u' '))
                statement.remove_prefix(1);
            queryText = statement;
            // The statement may hold a line that looks like a node (a string literal): the
            // plan starts where the rest of the entry reads as one plan.
            size_t start = k + 1;
            while (start < lines.size() && !PlanStartsAt(lines, start))
                ++start;
            if (start == lines.size()) {
                start = k + 1;
                while (start < lines.size() && !IsNodeLine(lines[start]))
                    ++start;
            }
            for (++k; k < start; ++k) {
                queryText += u'\n';
                queryText += lines[k];
            }
            queryText.resize(TrimRight(queryText).size());
        }
        if (k == lines.size())
            return false;
        const size_t begin = m_text.size();
        for (; k < lines.size(); ++k) {
            m_text += lines[k];
            m_text += u'\n';
        }
        m_plans.push_back(
            PlanInputEntry{begin, m_text.size(), EntryDuration(durationMs), std::move(queryText)});
        return true;
    }

    std::u16string m_text;
    std::vector<PlanInputEntry> m_plans;
    std::u16string m_firstError;
    size_t m_unread = 0;
};

} // namespace

bool LooksLikeJsonlog(std::u16string_view input) {
    const std::u16string_view start = TrimLeft(input);
    return start.starts_with(u"{\"timestamp\":");
}

bool StartsLikeServerLog(std::u16string_view input) {
    const std::u16string_view start = TrimLeft(input);
    const std::u16string_view line = start.substr(0, FindLineBreak(start, 0));
    double durationMs = 0.0;
    return IsLogMessageLine(line) || IsAutoExplainHeader(line, durationMs);
}

bool ReadAutoExplainLog(std::u16string_view log, PlanInput &input) {
    EntryCollector collector(log.size());
    std::vector<std::u16string_view> lines;
    double durationMs = 0.0;
    bool inEntry = false;
    bool firstLine = false;
    bool tabbed = false;
    ForEachLine(log, [&](std::u16string_view line) {
        double headerMs = 0.0;
        if (IsAutoExplainHeader(line, headerMs)) {
            if (inEntry)
                collector.Add(durationMs, lines);
            lines.clear();
            durationMs = headerMs;
            inEntry = true;
            firstLine = true;
            return;
        }
        if (!inEntry)
            return;
        if (firstLine) {
            // stderr and file logs put a tab before every continuation line; copies out of
            // other tools often come without it.
            tabbed = line.starts_with(u'\t');
            firstLine = false;
        }
        const bool continues = tabbed ? line.starts_with(u'\t') : !IsLogMessageLine(line);
        if (continues) {
            lines.push_back(tabbed ? line.substr(1) : line);
            return;
        }
        collector.Add(durationMs, lines);
        lines.clear();
        inEntry = false;
    });
    if (inEntry)
        collector.Add(durationMs, lines);
    return collector.Finish(input);
}

bool ReadJsonlog(std::u16string_view log, PlanInput &input) {
    EntryCollector collector(log.size());
    std::vector<std::u16string_view> lines;
    ForEachLine(log, [&](std::u16string_view line) {
        const std::u16string_view record = Trim(line);
        // The records of auto_explain; the others (connections, errors ...) are left alone.
        if (!record.starts_with(u'{') || !Contains(record, u"\"message\":\"duration: "))
            return;
        const std::optional<std::u16string> message = JsonlogMessage(record);
        if (!message) {
            collector.CountUnread(u"jsonlog の行が JSON オブジェクトとして完結していません。");
            return;
        }
        lines.clear();
        double durationMs = 0.0;
        bool header = true;
        bool entry = false;
        ForEachLine(*message, [&](std::u16string_view messageLine) {
            if (header) {
                entry = IsAutoExplainHeader(messageLine, durationMs);
                header = false;
            } else if (entry) {
                lines.push_back(messageLine);
            }
        });
        if (entry)
            collector.Add(durationMs, lines);
    });
    return collector.Finish(input);
}

bool ReadAutoExplainEntry(double durationMs, std::u16string_view body, PlanInput &input) {
    EntryCollector collector(body.size());
    std::vector<std::u16string_view> lines;
    ForEachLine(body, [&](std::u16string_view line) { lines.push_back(line); });
    collector.Add(durationMs, lines);
    return collector.Finish(input);
}

} // namespace vendrel
