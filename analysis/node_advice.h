// Rule-based advice for one plan node: problems with a severity and a remedy, ordered
// by severity and numbered.
#pragma once

#include "plan/plan_model.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vendrel {

struct NodeIssue {
    int32_t severity = 3; // 1 high, 2 medium, 3 low
    std::u16string problem;
    std::u16string remedy;
};

std::u16string SeverityLabel(int32_t severity);
void AddIssue(std::vector<NodeIssue> &issues, int32_t severity, std::u16string_view problem,
              std::u16string_view remedy);
// planTotalMs: the root's time over its loops (PlanTotalMs), against which self time is weighed.
std::u16string BuildNodeAdvice(const PlanNode &node, double planTotalMs);

} // namespace vendrel
