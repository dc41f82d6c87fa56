/*
 * Joins one node's detail text and its advice into a single string, the advice being worked out
 * against the plan's total time as read from the root.
 */
#include "analysis/node_report.h"

#include "analysis/node_advice.h"
#include "plan/node_text.h"

#include <algorithm>

namespace vendrel {

double PlanTotalMs(const ParsedPlan &plan) {
    if (!plan.HasRoot())
        return 0.0;
    const PlanNode &root = plan.nodes[static_cast<size_t>(plan.rootIndex)];
    return static_cast<double>(std::max<int64_t>(root.loops, 1)) * root.actualTotalMs;
}

std::u16string BuildNodeReport(const ParsedPlan &plan, NodeIndex index) {
    if (index < 0 || static_cast<size_t>(index) >= plan.nodes.size())
        return {};
    const PlanNode &node = plan.nodes[static_cast<size_t>(index)];
    const std::u16string advice = BuildNodeAdvice(node, PlanTotalMs(plan));
    // The 4 counts the two CRLF pairs that go between the detail text and the advice.
    std::u16string report = BuildDetailText(node, 4 + advice.size());
    report += u"\r\n\r\n";
    report += advice;
    return report;
}

} // namespace vendrel
