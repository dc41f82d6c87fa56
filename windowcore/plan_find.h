// Finding nodes by text: which nodes of a plan hold a text, ignoring case, and where the
// next or previous of them lies from the selected node, in plan order.
#pragma once

#include "plan/plan_model.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vendrel {

// A search text, case-folded once so that each node's texts are folded on the fly only.
// A search reads each unit of a haystack once (Knuth-Morris-Pratt over the folded units),
// so its time follows the haystack's length whatever the text's length.
class FindText {
public:
    explicit FindText(std::u16string_view text);
    bool Empty() const { return m_folded.empty(); }
    // True when `haystack` contains the text, ignoring case.
    bool In(std::u16string_view haystack) const;

private:
    std::u16string m_folded;
    // By prefix length - 1: the length of the longest proper prefix of that prefix that is
    // also its suffix, where a partial match goes on after a mismatch.
    std::vector<uint32_t> m_fallback;
};

// The nodes whose name, node line or any detail line contains the text, ignoring case,
// in plan order; none for an empty text.
std::vector<NodeIndex> FindNodes(const ParsedPlan &plan, std::u16string_view text);

// A plan made ready for finds. It keeps, by node, the length of the node's longest text,
// so that a search text longer than every text of a node passes the node by unread: a
// long search over millions of short nodes then reads a few megabytes, not the gigabyte
// of node records. Making it reads every node once.
class PlanFinder {
public:
    explicit PlanFinder(std::shared_ptr<const ParsedPlan> plan);

    const std::shared_ptr<const ParsedPlan> &Plan() const { return m_plan; }
    // The same nodes as FindNodes(plan, text).
    std::vector<NodeIndex> Find(std::u16string_view text) const;
    // The same again, given the matches of the previous text: when `text` holds
    // `previous` (a keystroke that adds to it), a node holding `text` holds `previous`,
    // so only the previous matches are searched.
    std::vector<NodeIndex> FindAfter(std::u16string_view text, std::u16string_view previous,
                                     const std::vector<NodeIndex> &previousMatches) const;

private:
    // Node lengths are kept in a byte: a length of kLongest or more is kept as kLongest.
    static constexpr size_t kLongest = 255;
    bool MayHold(size_t node, size_t textLength) const {
        return m_longest[node] >= std::min(textLength, kLongest);
    }

    std::shared_ptr<const ParsedPlan> m_plan;
    std::vector<uint8_t> m_longest; // by node
};

// The match after `selected` (forward) or before it, wrapping at the ends; -1 when there
// are no matches. `matches` is in plan order.
NodeIndex NextMatch(const std::vector<NodeIndex> &matches, NodeIndex selected, bool forward);

// The 1-based position of `node` among the matches, or 0 when it is not one.
int MatchNumber(const std::vector<NodeIndex> &matches, NodeIndex node);

} // namespace vendrel
