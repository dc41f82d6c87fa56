#include "plan_list.h"

#include "plan/plan_parser.h"

#include <string_view>

namespace vendrel {

std::vector<PlanListRow> PlanListRows(const PlanInput &input) {
    std::vector<PlanListRow> rows;
    int number = 0;
    for (const PlanInputEntry &entry : input.plans) {
        PlanListRow row;
        row.number = ++number;
        const std::u16string_view text =
            std::u16string_view(*input.text).substr(entry.begin, entry.end - entry.begin);
        ParsedPlan plan;
        std::u16string error;
        if (ParsePlanText(text, plan, error)) {
            row.nodeCount = plan.nodes.size();
            row.rootName = std::u16string(plan.nodes[plan.rootIndex].name());
        }
        row.durationMs = entry.logDurationMs;
        const size_t lineEnd = entry.queryText.find_first_of(u"\r\n");
        row.firstQueryLine = entry.queryText.substr(0, lineEnd);
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace vendrel
