// Finding nodes by text: which nodes of a plan hold a text, ignoring case, and where the
// next or previous of them lies from the selected node, in plan order.
#pragma once

#include "plan/plan_model.h"

#include <string>
#include <string_view>
#include <vector>

namespace vendrel {

// A search text, case-folded once so that each node's texts are folded on the fly only.
class FindText {
public:
    explicit FindText(std::u16string_view text);
    bool Empty() const { return m_folded.empty(); }
    // True when `haystack` contains the text, ignoring case.
    bool In(std::u16string_view haystack) const;

private:
    std::u16string m_folded;
};

// The nodes whose name, node line or any detail line contains the text, ignoring case,
// in plan order; none for an empty text.
std::vector<NodeIndex> FindNodes(const ParsedPlan &plan, std::u16string_view text);

// The match after `selected` (forward) or before it, wrapping at the ends; -1 when there
// are no matches. `matches` is in plan order.
NodeIndex NextMatch(const std::vector<NodeIndex> &matches, NodeIndex selected, bool forward);

// The 1-based position of `node` among the matches, or 0 when it is not one.
int MatchNumber(const std::vector<NodeIndex> &matches, NodeIndex node);

} // namespace vendrel
