/*
 * Finds the target of a tree move by index lookups in the plan, and the origin that shows a span
 * by comparing its edges with the page's. Both functions only compute a result and change neither
 * plan nor view.
 */
#include "canvas_navigation.h"

namespace vendrel {

namespace {

bool IsNode(const ParsedPlan &plan, NodeIndex index) {
    return index >= 0 && static_cast<size_t>(index) < plan.nodes.size();
}

} // namespace

NodeIndex NodeAfterMove(const ParsedPlan &plan, NodeIndex current, TreeMove move) {
    if (!plan.HasRoot())
        return current;
    // Past this check `current` is a valid index, so the node lookup below stays in bounds.
    if (move == TreeMove::Root || !IsNode(plan, current))
        return plan.rootIndex;
    const PlanNode &node = plan.nodes[static_cast<size_t>(current)];
    // The root is the top: nodes above it or beside it are outside the drawn tree.
    const bool isRoot = current == plan.rootIndex;
    switch (move) {
    case TreeMove::Parent:
        return !isRoot && IsNode(plan, node.parentIndex) ? node.parentIndex : current;
    case TreeMove::FirstChild: {
        const auto children = node.childIndices();
        return children.empty() ? current : children.front();
    }
    case TreeMove::PreviousSibling:
    case TreeMove::NextSibling: {
        if (isRoot || !IsNode(plan, node.parentIndex))
            return current;
        const auto siblings = plan.nodes[static_cast<size_t>(node.parentIndex)].childIndices();
        for (size_t i = 0; i < siblings.size(); ++i) {
            if (siblings[i] != current)
                continue;
            if (move == TreeMove::PreviousSibling)
                return i > 0 ? siblings[i - 1] : current;
            return i + 1 < siblings.size() ? siblings[i + 1] : current;
        }
        // Reached when the parent's child list does not hold `current`.
        return current;
    }
    case TreeMove::Root:
        break;
    }
    return plan.rootIndex;
}

double RevealOrigin(double origin, double page, int64_t lo, int64_t hi, int32_t pad) {
    double first = static_cast<double>(lo);
    double last = static_cast<double>(hi);
    // Padding goes on both sides or neither: 230 units with pad 24 need 278, so a page of 300 pads
    // and one of 250 does not.
    if (last - first + 2.0 * pad <= page) {
        first -= pad;
        last += pad;
    }
    // The result is not held to the content: lo 0 with pad 24 can give -24.
    if (first < origin || last - first > page)
        return first;
    if (last > origin + page)
        return last - page;
    return origin;
}

} // namespace vendrel
