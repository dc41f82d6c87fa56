#include "entry_summary.h"

#include "formats/auto_explain_log.h"
#include "formats/plan_list.h"
#include "log_decoding.h"
#include "log_text.h"
#include "plan/text_util.h"

#include <array>
#include <cstring>
#include <optional>

namespace vendrel {

namespace {

using Lines = std::vector<std::string_view>;

// Lines as the text reader splits them: "\r\n", "\n" or a lone "\r" ends one.
// A carriage return is rare: each line's end is found by memchr for '\n', and only in
// a text that has a '\r' at all is the line searched for one before it.
void SplitLines(std::string_view text, Lines &lines) {
    lines.clear();
    const char *data = text.data();
    const bool hasReturns = std::memchr(data, '\r', text.size()) != nullptr;
    size_t pos = 0;
    while (pos < text.size()) {
        const void *newline = std::memchr(data + pos, '\n', text.size() - pos);
        size_t end =
            newline ? static_cast<size_t>(static_cast<const char *>(newline) - data) : text.size();
        const void *cr = hasReturns ? std::memchr(data + pos, '\r', end - pos) : nullptr;
        if (cr)
            end = static_cast<size_t>(static_cast<const char *>(cr) - data);
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
            ++pos;
    }
}

bool IsNodeLineBytes(std::string_view line) {
    return line.find("(cost=") != std::string_view::npos;
}

size_t Indentation(std::string_view line) {
    size_t n = 0;
    while (n < line.size() && (line[n] == ' ' || line[n] == '\t'))
        ++n;
    return n;
}

bool IsAfterPlanSection(std::string_view trimmed) {
    static constexpr std::array<std::string_view, 9> kSections = {
        "Planning:", "Execution Time:",   "Planning Time:", "Settings:",        "JIT:",
        "Trigger ",  "Query Identifier:", "Serialization:", "Query Parameters:"};
    for (const std::string_view section : kSections)
        if (trimmed.starts_with(section))
            return true;
    return false;
}

// As the text reader decides where a plan starts after its query text.
bool PlanStartsAt(const Lines &lines, size_t k) {
    if (!IsNodeLineBytes(lines[k]) || TrimLeftBytes(lines[k]).starts_with("->"))
        return false;
    const size_t rootIndent = Indentation(lines[k]);
    bool afterPlan = false;
    for (size_t j = k + 1; j < lines.size(); ++j) {
        const std::string_view trimmed = TrimBytes(lines[j]);
        if (trimmed.empty())
            continue;
        if (Indentation(lines[j]) <= rootIndent) {
            if (!IsAfterPlanSection(trimmed))
                return false;
            afterPlan = true;
        } else if (afterPlan && IsNodeLineBytes(lines[j])) {
            return false;
        }
    }
    return true;
}

// The node's column as the parser counts it: spaces, and an arrow with its spaces.
size_t NodeIndent(std::string_view raw) {
    size_t k = 0;
    while (k < raw.size() && raw[k] == ' ')
        ++k;
    if (k + 2 <= raw.size() && raw[k] == '-' && raw[k + 1] == '>') {
        k += 2;
        while (k < raw.size() && raw[k] == ' ')
            ++k;
    }
    return k;
}

std::string_view NodeName(std::string_view trimmed) {
    if (trimmed.starts_with("->"))
        trimmed.remove_prefix(2);
    trimmed = TrimBytes(trimmed);
    size_t at = trimmed.find("  (cost=");
    if (at == std::string_view::npos)
        at = trimmed.find(" (cost=");
    return TrimBytes(at == std::string_view::npos ? trimmed : trimmed.substr(0, at));
}

// The plan's lines as the parser reads them: its nodes (the root is the last one with no
// open node further out) and its last "Execution Time:".
void ReadPlanLines(const Lines &lines, size_t from, EntryPlanSummary &plan) {
    bool inPlanning = false;
    bool inSettings = false;
    std::vector<size_t> open; // indents of the open nodes, increasing
    for (size_t k = from; k < lines.size(); ++k) {
        const std::string_view raw = TrimRightBytes(lines[k]);
        const std::string_view trimmed = TrimLeftBytes(raw);
        if (trimmed.empty() || trimmed == "QUERY PLAN" || trimmed.starts_with("----") ||
            trimmed.front() == '(')
            continue;
        if (trimmed == "Planning:") {
            inPlanning = true;
            inSettings = false;
            continue;
        }
        const bool planningTime = StartsWithNoCaseBytes(trimmed, "Planning Time:");
        const bool executionTime = StartsWithNoCaseBytes(trimmed, "Execution Time:");
        if (executionTime) {
            double value = 0.0;
            if (ReadFigure(trimmed.substr(trimmed.find(':') + 1), value))
                plan.executionMs = value;
        }
        if (planningTime || executionTime) {
            inPlanning = inSettings = false;
            continue;
        }
        if (inPlanning)
            continue;
        if (StartsWithNoCaseBytes(trimmed, "Settings:")) {
            inSettings = trimmed.size() == 9;
            continue;
        }
        const bool nodeLine = IsNodeLineBytes(trimmed);
        if (inSettings) {
            if (!nodeLine)
                continue;
            inSettings = false;
        }
        if (!nodeLine)
            continue;
        ++plan.nodeCount;
        plan.nodeNames += NodeName(trimmed);
        plan.nodeNames += '\n';
        const size_t indent = NodeIndent(raw);
        while (!open.empty() && open.back() >= indent)
            open.pop_back();
        if (open.empty())
            plan.rootName = NodeName(trimmed);
        open.push_back(indent);
    }
}

// "Query Text: ...", then the plan's lines. False when no plan line follows.
bool ReadTextEntry(const Lines &lines, size_t k, EntryPlanSummary &plan) {
    constexpr std::string_view kQueryText = "Query Text:";
    if (lines[k].starts_with(kQueryText)) {
        std::string_view statement = lines[k].substr(kQueryText.size());
        if (statement.starts_with(' '))
            statement.remove_prefix(1);
        plan.queryLine = TrimBytes(statement);
        size_t start = k + 1;
        while (start < lines.size() && !PlanStartsAt(lines, start))
            ++start;
        if (start == lines.size()) {
            start = k + 1;
            while (start < lines.size() && !IsNodeLineBytes(lines[start]))
                ++start;
        }
        plan.queryText.assign(statement);
        for (size_t line = k + 1; line < start; ++line) {
            plan.queryText += '\n';
            plan.queryText += lines[line];
        }
        k = start;
    }
    if (k == lines.size())
        return false;
    ReadPlanLines(lines, k, plan);
    return true;
}

// A JSON, YAML or XML entry, read as the log reader reads it.
EntrySummary ReadStructuredEntry(double durationMs, std::string_view body) {
    EntrySummary summary;
    const std::optional<std::u16string> text = DecodeLogBytes(body);
    PlanInput input;
    if (!text || !ReadAutoExplainEntry(durationMs, *text, input)) {
        summary.reading = input.error.empty() ? EntryReading::NoPlan : EntryReading::Unreadable;
        summary.error = input.error;
        return summary;
    }
    summary.reading = EntryReading::Plans;
    const std::vector<PlanListRow> rows = PlanListRows(input);
    for (size_t k = 0; k < rows.size(); ++k) {
        const PlanListRow &row = rows[k];
        EntryPlanSummary plan;
        plan.nodeCount = row.nodeCount;
        plan.rootName = ToUtf8(row.rootName);
        plan.queryLine = ToUtf8(row.firstQueryLine);
        plan.queryText = ToUtf8(row.queryText);
        // The names as the rendered text gives them, read by the text entries' reader.
        if (k < input.plans.size() && input.text) {
            const PlanInputEntry &range = input.plans[k];
            const std::string rendered =
                ToUtf8(std::u16string_view(*input.text)
                           .substr(range.begin, range.end - std::min(range.begin, range.end)));
            Lines renderedLines;
            SplitLines(rendered, renderedLines);
            EntryPlanSummary names;
            ReadPlanLines(renderedLines, 0, names);
            plan.nodeNames = std::move(names.nodeNames);
        }
        if (row.durationMs)
            plan.executionMs = *row.durationMs;
        summary.plans.push_back(std::move(plan));
    }
    return summary;
}

} // namespace

void SummarizeEntry(double durationMs, std::string_view body, EntrySummary &summary) {
    // One list of lines for the whole scan: entries come one at a time.
    thread_local Lines lines;
    SplitLines(body.substr(0, body.find('\0')), lines);
    while (!lines.empty() && TrimBytes(lines.back()).empty())
        lines.pop_back();
    size_t i = 0;
    while (i < lines.size() && TrimBytes(lines[i]).empty())
        ++i;
    summary.error.clear();
    if (i == lines.size()) {
        summary.reading = EntryReading::NoPlan;
        summary.plans.clear();
        return;
    }
    const std::string_view first = TrimLeftBytes(lines[i]);
    if (first.front() == '{' || first.front() == '<') {
        summary = ReadStructuredEntry(durationMs, body);
        return;
    }
    summary.plans.resize(1);
    EntryPlanSummary &plan = summary.plans.front();
    plan.nodeCount = 0;
    plan.rootName.clear();
    plan.queryLine.clear();
    plan.queryText.clear();
    plan.nodeNames.clear();
    plan.executionMs = NAN;
    // The YAML form also begins with "Query Text:"; it has no node line.
    if (!ReadTextEntry(lines, i, plan)) {
        summary = ReadStructuredEntry(durationMs, body);
        return;
    }
    summary.reading = EntryReading::Plans;
}

} // namespace vendrel
