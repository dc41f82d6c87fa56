#include "plan_list.h"

#include "plan/char_scan.h"
#include "plan/plan_parser.h"
#include "plan/text_util.h"

#include <algorithm>
#include <span>
#include <string_view>

namespace vendrel {

namespace {

constexpr std::u16string_view kExecutionTime = u"Execution Time:";

std::u16string_view RangeOf(const PlanInput &input, const PlanInputEntry &entry) {
    const std::u16string_view text = *input.text;
    const size_t begin = std::min(entry.begin, text.size());
    const size_t end = std::clamp(entry.end, begin, text.size());
    return text.substr(begin, end - begin);
}

// The milliseconds of the plan's "Execution Time:" line; the last one counts, as in the
// parser, which takes a line whose text after its leading spaces starts with the label in
// any case. Only the colons are visited, so a plan's many node and detail lines cost a
// vectorised search rather than a look at each line.
std::optional<double> ExecutionTimeMs(std::u16string_view text) {
    std::optional<double> result;
    const size_t labelEnd = kExecutionTime.size() - 1; // the colon's place in the label
    for (size_t colon = FindChar(text, u':', labelEnd); colon != std::u16string_view::npos;
         colon = FindChar(text, u':', colon + 1)) {
        const size_t start = colon - labelEnd;
        if (!StartsWithNoCase(text.substr(start), kExecutionTime))
            continue;
        size_t k = start;
        while (k > 0 && text[k - 1] != u'\n' && text[k - 1] != u'\r' && IsSpace(text[k - 1]))
            --k;
        if (k > 0 && text[k - 1] != u'\n' && text[k - 1] != u'\r')
            continue;
        const size_t lineEnd = FindLineEnd(text, colon);
        double value = 0.0;
        if (ReadDouble(text.substr(colon + 1, lineEnd - colon - 1), value) > 0)
            result = value;
    }
    return result;
}

std::u16string_view FirstLine(std::u16string_view text) {
    return Trim(text.substr(0, text.find_first_of(u"\r\n")));
}

PlanListRow RowWithoutNodes(const PlanInput &input, size_t k) {
    const PlanInputEntry &entry = input.plans[k];
    PlanListRow row;
    row.number = static_cast<int>(k) + 1;
    row.durationMs = entry.logDurationMs;
    if (!row.durationMs)
        row.durationMs = ExecutionTimeMs(RangeOf(input, entry));
    row.firstQueryLine = FirstLine(entry.queryText);
    row.queryText = entry.queryText;
    return row;
}

// The plan parses a copy of text; its root's name is found at the same place in text.
void FillFromOwnParse(PlanListRow &row, std::u16string_view text) {
    ParsedPlan plan;
    std::u16string error;
    if (ParsePlanText(text, plan, error) && plan.HasRoot()) {
        row.nodeCount = plan.nodes.size();
        const std::u16string_view name = plan.nodes[static_cast<size_t>(plan.rootIndex)].name();
        const size_t offset = static_cast<size_t>(name.data() - plan.sharedSourceText()->data());
        row.rootName = text.substr(offset, name.size());
    }
}

} // namespace

std::vector<PlanListRow> PlanListRows(const PlanInput &input) {
    if (!input.text)
        return {};
    ParsedPlan whole;
    std::u16string error;
    ParsePlanText(input.text, whole, error);
    return PlanListRows(input, whole);
}

std::vector<PlanListRow> PlanListRows(const PlanInput &input, const ParsedPlan &whole) {
    std::vector<PlanListRow> rows;
    if (!input.text)
        return rows;
    rows.reserve(input.plans.size());
    for (size_t k = 0; k < input.plans.size(); ++k)
        rows.push_back(RowWithoutNodes(input, k));

    // The whole parse's nodes, each given to the plan whose range holds its line. Nodes
    // and ranges both run in text order, so one walk pairs them. The parser links a node
    // to the nearest open node less indented, whatever plan that is in; parsed alone, a
    // plan has no other plan's nodes to link to. So a node whose parent lies outside its
    // range is a top level node of its plan, and the plan's root is the last of those.
    const bool sameText = whole.sharedSourceText() == input.text;
    const char16_t *base = input.text->data();
    const std::span<const PlanNode> nodes =
        sameText ? std::span<const PlanNode>(whole.nodes) : std::span<const PlanNode>();
    size_t n = 0;
    size_t previousEnd = 0;
    for (size_t k = 0; k < input.plans.size(); ++k) {
        const PlanInputEntry &entry = input.plans[k];
        PlanListRow &row = rows[k];
        // Ranges out of order cannot be paired in one walk; such a plan is parsed alone.
        if (entry.begin < previousEnd) {
            FillFromOwnParse(row, RangeOf(input, entry));
            continue;
        }
        previousEnd = entry.end;
        while (n < nodes.size() &&
               static_cast<size_t>(nodes[n].lineText().data() - base) < entry.begin)
            ++n;
        const size_t first = n;
        while (n < nodes.size() &&
               static_cast<size_t>(nodes[n].lineText().data() - base) < entry.end)
            ++n;
        if (n == first) {
            FillFromOwnParse(row, RangeOf(input, entry));
            continue;
        }
        row.nodeCount = n - first;
        for (size_t i = n; i-- > first;) {
            const NodeIndex parent = nodes[i].parentIndex;
            if (parent < static_cast<NodeIndex>(first)) {
                row.rootName = nodes[i].name();
                break;
            }
        }
    }
    return rows;
}

} // namespace vendrel
