// The placed cards by tree level, each level ordered left to right, so that painting and
// clicking look only at what lies under the window instead of walking every node.
#pragma once

#include "plan/plan_model.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace vendrel {

class CardRows {
public:
    // What a card occupies in its row, in content x: the card itself and the connectors
    // that fan out below it to its children's centres. Within one row these reaches lie
    // inside the nodes' disjoint slots, so they are disjoint and ordered too.
    struct Entry {
        int32_t reachLeft;
        int32_t reachRight; // exclusive
        NodeIndex node;     // position in the plan's nodes
    };

    // Indexes every node with a non-empty card. Cards of level r have their top at
    // firstTop + r * pitch; a level's connectors end at the next level's top.
    void Build(const std::vector<PlanNode> &nodes, int32_t firstTop, int32_t pitch);
    void Clear();

    // The rows [first, last) whose cards or connectors may reach into content y0..y1-1.
    std::pair<int32_t, int32_t> RowsBetween(int64_t y0, int64_t y1) const;
    // The entries of a row whose reach overlaps content x0..x1-1, left to right.
    std::span<const Entry> EntriesBetween(int32_t row, int64_t x0, int64_t x1) const;
    // The position of the node whose card contains the content point (right and bottom
    // edges excluded), or -1.
    NodeIndex CardAt(const std::vector<PlanNode> &nodes, int64_t x, int64_t y) const;

private:
    int32_t RowCount() const {
        return m_rowStarts.empty() ? 0 : static_cast<int32_t>(m_rowStarts.size() - 1);
    }

    int32_t m_firstTop = 0;
    int32_t m_pitch = 1;
    std::vector<size_t> m_rowStarts; // row r holds m_entries[m_rowStarts[r] .. m_rowStarts[r + 1])
    std::vector<Entry> m_entries;
};

} // namespace vendrel
