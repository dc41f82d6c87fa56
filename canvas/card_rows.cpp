/*
 * Groups placed cards into rows by their top edge and finds those under a content range or point.
 * Build counts the cards per row, turns the counts into row starts and fills one flat array, which
 * the lookups slice by row and search by halving. Entries hold positions in the nodes vector, so
 * CardAt needs the same nodes, and Build must run again when cards move.
 */
#include "card_rows.h"

#include <algorithm>

namespace vendrel {

namespace {

// C++ division truncates towards zero, which would put a point just above the first row into row
// 0; here -1 over 100 gives -1, and callers can reject it.
int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool IsPlaced(const CardRect &r) {
    return r.right > r.left;
}

int64_t CentreX(const CardRect &r) {
    return (static_cast<int64_t>(r.left) + r.right) / 2;
}

// A card at 100..200 with child centres at 50 and 250 reaches 50..251; the one added keeps the
// right end exclusive. Unplaced children do not widen it.
CardRows::Entry MakeEntry(const std::vector<PlanNode> &nodes, const PlanNode &node, NodeIndex at) {
    int64_t left = node.cardRect.left;
    int64_t right = node.cardRect.right;
    for (NodeIndex child : node.childIndices()) {
        const CardRect &c = nodes[static_cast<size_t>(child)].cardRect;
        if (!IsPlaced(c))
            continue;
        left = std::min(left, CentreX(c));
        right = std::max(right, CentreX(c) + 1);
    }
    return {static_cast<int32_t>(left), static_cast<int32_t>(right), at};
}

} // namespace

void CardRows::Build(const std::vector<PlanNode> &nodes, int32_t firstTop, int32_t pitch) {
    Clear();
    m_firstTop = firstTop;
    // The pitch is a divisor, so it is at least 1.
    m_pitch = std::max(pitch, 1);

    // Counting sort by row: one pass to size the rows, one to fill them.
    std::vector<size_t> counts;
    for (const PlanNode &node : nodes) {
        if (!IsPlaced(node.cardRect))
            continue;
        const int64_t row = FloorDiv(int64_t{node.cardRect.top} - m_firstTop, m_pitch);
        if (row < 0)
            continue;
        if (static_cast<size_t>(row) >= counts.size())
            counts.resize(static_cast<size_t>(row) + 1, 0);
        ++counts[static_cast<size_t>(row)];
    }
    // Counts of 2, 0, 3 become starts 0, 2, 2, 5. The extra last slot holds the total, and is
    // there even with no cards.
    m_rowStarts.assign(counts.size() + 1, 0);
    for (size_t r = 0; r < counts.size(); ++r)
        m_rowStarts[r + 1] = m_rowStarts[r] + counts[r];
    m_entries.resize(m_rowStarts.back());
    std::vector<size_t> next(m_rowStarts.begin(), m_rowStarts.end() - 1);
    for (size_t i = 0; i < nodes.size(); ++i) {
        const PlanNode &node = nodes[i];
        // The skips must match the counting pass, or entries would spill into another row.
        if (!IsPlaced(node.cardRect))
            continue;
        const int64_t row = FloorDiv(int64_t{node.cardRect.top} - m_firstTop, m_pitch);
        if (row < 0)
            continue;
        m_entries[next[static_cast<size_t>(row)]++] =
            MakeEntry(nodes, node, static_cast<NodeIndex>(i));
    }

    // Nodes come in text order, which is left to right within a level; sort only if not.
    auto byLeft = [](const Entry &a, const Entry &b) { return a.reachLeft < b.reachLeft; };
    for (size_t r = 0; r + 1 < m_rowStarts.size(); ++r) {
        const auto first = m_entries.begin() + static_cast<std::ptrdiff_t>(m_rowStarts[r]);
        const auto last = m_entries.begin() + static_cast<std::ptrdiff_t>(m_rowStarts[r + 1]);
        if (!std::is_sorted(first, last, byLeft))
            std::sort(first, last, byLeft);
    }
}

void CardRows::Clear() {
    m_rowStarts.clear();
    m_entries.clear();
}

std::pair<int32_t, int32_t> CardRows::RowsBetween(int64_t y0, int64_t y1) const {
    // Row r spans firstTop + r * pitch up to and including the next row's top.
    const int64_t first = FloorDiv(y0 - m_firstTop, m_pitch) - 1;
    // With firstTop 0 and pitch 100, y0 150 and y1 250 give rows 0 up to but excluding 3.
    const int64_t last = FloorDiv(y1 - 1 - m_firstTop, m_pitch) + 1;
    const int64_t count = RowCount();
    return {static_cast<int32_t>(std::clamp<int64_t>(first, 0, count)),
            static_cast<int32_t>(std::clamp<int64_t>(last, 0, count))};
}

std::span<const CardRows::Entry> CardRows::EntriesBetween(int32_t row, int64_t x0,
                                                          int64_t x1) const {
    if (row < 0 || row >= RowCount())
        return {};
    const Entry *begin = m_entries.data() + m_rowStarts[static_cast<size_t>(row)];
    const Entry *end = m_entries.data() + m_rowStarts[static_cast<size_t>(row) + 1];
    // Halving by right end works on a row sorted by left end because the reaches are disjoint.
    const Entry *first =
        std::partition_point(begin, end, [x0](const Entry &e) { return e.reachRight <= x0; });
    const Entry *last =
        std::partition_point(first, end, [x1](const Entry &e) { return e.reachLeft < x1; });
    return {first, last};
}

NodeIndex CardRows::CardAt(const std::vector<PlanNode> &nodes, int64_t x, int64_t y) const {
    const int64_t row = FloorDiv(y - m_firstTop, m_pitch);
    if (row < 0 || row >= RowCount())
        return -1;
    for (const Entry &entry : EntriesBetween(static_cast<int32_t>(row), x, x + 1)) {
        const CardRect &r = nodes[static_cast<size_t>(entry.node)].cardRect;
        // The reach also covers connectors, so the card itself is tested.
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return entry.node;
    }
    return -1;
}

} // namespace vendrel
