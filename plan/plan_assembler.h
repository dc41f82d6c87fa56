// Builds a plan from node texts given one by one instead of from EXPLAIN text: for tools
// and tests that need plans of a chosen shape. The texts are copied into one store that
// the nodes share, as the parser's nodes share the plan text.
#pragma once

#include "plan_model.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vendrel {

class PlanAssembler {
public:
    // Appends a node whose lineText and name are both `name`, under parentIndex (-1 or
    // an earlier node); its figures are set through the returned reference, which stays
    // valid until the next AddNode.
    PlanNode &AddNode(std::u16string_view name, NodeIndex parentIndex = -1);
    // Appends a detail line (trimmed as given) to the last node added.
    void AddDetailLine(std::u16string_view line);
    // The plan: every node's index is its position, children are linked from the
    // parents, the root is the last top-level node; the plan holds no source text.
    ParsedPlan Finish();

private:
    std::u16string m_text;
    std::vector<NodeRanges> m_ranges;
    std::vector<LineRange> m_lines;
    std::vector<PlanNode> m_nodes;
};

// One node on its own, with its detail lines: for tests of what reads a single node.
PlanNode MakeNode(std::u16string_view name,
                  std::initializer_list<std::u16string_view> detailLines = {});

} // namespace vendrel
