// The rows of the plan list: one per plan of an input that holds several.
#pragma once

#include "plan_input.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vendrel {

struct PlanListRow {
    int number = 0; // from 1, in input order
    // The log's duration, or else the plan's execution time; none when neither is known.
    std::optional<double> durationMs;
    size_t nodeCount = 0;
    std::u16string rootName;       // the root node's name, e.g. "Hash Join"
    std::u16string firstQueryLine; // the first line of its query text, where there is one
};

std::vector<PlanListRow> PlanListRows(const PlanInput &input);

} // namespace vendrel
