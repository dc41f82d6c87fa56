// The rows of the plan list: one per plan of an input that holds several.
#pragma once

#include "plan_input.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace vendrel {

struct ParsedPlan;

// A row's texts are views of its input (of the text and of the plans' query texts), valid
// while that input lives: a log can hold millions of plans, and copies of their names
// would cost more than the plans themselves.
struct PlanListRow {
    int number = 0; // from 1, in input order
    // The log's duration, or else the plan's execution time; none when neither is known.
    std::optional<double> durationMs;
    size_t nodeCount = 0;
    std::u16string_view rootName;       // the root node's name, e.g. "Hash Join"
    std::u16string_view firstQueryLine; // the first line of its query text, where there is one
    std::u16string_view queryText;      // the whole query text, for what the line leaves out
};

// Every plan's row, each as its range of the input's text gives it when parsed alone.
std::vector<PlanListRow> PlanListRows(const PlanInput &input);

// The same rows from the parse of the input's whole text, which a load has made anyway:
// each plan's nodes are the whole parse's nodes that stand in its range, so the text is
// not parsed a second time. Only a range in which the whole parse found no node (a plan
// read as part of the section before it) is parsed alone. `whole` must be the parse of
// input.text itself.
std::vector<PlanListRow> PlanListRows(const PlanInput &input, const ParsedPlan &whole);

} // namespace vendrel
