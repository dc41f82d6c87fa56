/*
 * Resolves a node's texts and lists from the shared store: the node's slot picks a NodeRanges
 * entry, and the entry gives offsets into the text, the line table and the child table. A node
 * without a store reads as empty. Copying a plan duplicates only the records and adds one store
 * reference per node. Both producers of plans finish a store here, with CloseNodeRanges first and
 * LinkChildren after it, and the list accessors rely on both having run.
 */
#include "plan_model.h"

#include "large_blocks.h"
#include "node_text.h"
#include "plan_node_writer.h"
#include "text_util.h"

namespace vendrel {

bool IsBufferLine(std::u16string_view line) {
    return StartsWithNoCase(line, u"Buffers:") || StartsWithNoCase(line, u"I/O Timings:") ||
           StartsWithNoCase(line, u"WAL:");
}

bool IsOutputLine(std::u16string_view line) {
    return StartsWithNoCase(line, u"Output:");
}

LineKind ClassifyDetailLine(std::u16string_view line) {
    if (IsBufferLine(line))
        return LineKind::Buffer;
    if (IsOutputLine(line))
        return LineKind::Output;
    return LineKind::Other;
}

void StoreRef::Release() {
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // Acquire-release ordering makes all use of the store by other threads happen before the
    // delete.
    if (m_store && m_store->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete m_store;
    m_store = nullptr;
}

std::u16string_view PlanNode::lineText() const {
    const PlanStore *store = m_store.get();
    if (!store)
        return {};
    const NodeRanges &r = store->nodes[m_slot];
    return std::u16string_view(*store->text).substr(r.lineOffset, r.lineLength);
}

std::u16string_view PlanNode::name() const {
    const PlanStore *store = m_store.get();
    if (!store)
        return {};
    const NodeRanges &r = store->nodes[m_slot];
    return std::u16string_view(*store->text).substr(r.lineOffset, r.nameLength);
}

std::u16string_view PlanNode::cardText() const {
    return BuildCardText(*this);
}

std::u16string PlanNode::detailText() const {
    return BuildDetailText(*this);
}

LineList PlanNode::Lines(int filter) const {
    const PlanStore *store = m_store.get();
    if (!store)
        return {};
    const uint32_t first = store->nodes[m_slot].detailFirst;
    // Reading entry m_slot + 1 is valid for the last node too, because CloseNodeRanges appended
    // one entry behind it.
    const uint32_t last = store->nodes[m_slot + 1].detailFirst;
    if (first == last)
        return {};
    return LineList(store->text->data(), store->lines.data() + first, store->lines.data() + last,
                    filter);
}

LineList PlanNode::detailLines() const {
    return Lines(LineList::kAllKinds);
}

LineList PlanNode::bufferLines() const {
    return Lines(static_cast<int>(LineKind::Buffer));
}

LineList PlanNode::outputLines() const {
    return Lines(static_cast<int>(LineKind::Output));
}

LineList PlanNode::otherLines() const {
    return Lines(static_cast<int>(LineKind::Other));
}

ChildList PlanNode::childIndices() const {
    const PlanStore *store = m_store.get();
    if (!store)
        return {};
    const uint32_t first = store->nodes[m_slot].childFirst;
    const uint32_t last = store->nodes[m_slot + 1].childFirst;
    if (first == last)
        return {};
    return {store->children.data() + first, last - first};
}

ParsedPlan::ParsedPlan(const ParsedPlan &other)
    : planningTime(other.planningTime), executionTime(other.executionTime),
      planningDetails(other.planningDetails), settings(other.settings), rootIndex(other.rootIndex),
      m_sourceText(other.m_sourceText) {
    // Reserving first lets the insert fill the advised block without reallocating.
    ReserveAdvised(nodes, other.nodes.size());
    nodes.insert(nodes.end(), other.nodes.begin(), other.nodes.end());
}

ParsedPlan &ParsedPlan::operator=(const ParsedPlan &other) {
    // Without this check, clear() below would destroy the very nodes that are to be copied.
    if (this == &other)
        return *this;
    planningTime = other.planningTime;
    executionTime = other.executionTime;
    planningDetails = other.planningDetails;
    settings = other.settings;
    rootIndex = other.rootIndex;
    m_sourceText = other.m_sourceText;
    // The old records go before the new ones are made, so a big plan replacing another
    // never holds both; a buffer of another size is given back rather than kept.
    const size_t releasedBytes = nodes.capacity() * sizeof(PlanNode);
    // Drops the old nodes' store references, which frees their store if nobody else holds it; the
    // vector's buffer itself stays until the swap below.
    nodes.clear();
    if (nodes.capacity() != other.nodes.size()) {
        std::vector<PlanNode>().swap(nodes);
        if (releasedBytes >= kReturnFreedBytes)
            ReturnFreedMemory();
        ReserveAdvised(nodes, other.nodes.size());
    }
    nodes.insert(nodes.end(), other.nodes.begin(), other.nodes.end());
    return *this;
}

void CloseNodeRanges(PlanStore &store) {
    NodeRanges end;
    // Only detailFirst is set here; LinkChildren fills in this entry's childFirst.
    end.detailFirst = static_cast<uint32_t>(store.lines.size());
    store.nodes.push_back(end);
}

void LinkChildren(const std::vector<PlanNode> &nodes, PlanStore &store) {
    // Counting sort of the children by parent, in place in the ranges' childFirst fields:
    // first each node's count, then by running sums each node's first place, which filling
    // the places in node order moves to the next node's first place (so every child list
    // is increasing); one shift puts each first place back on its own node.
    std::vector<NodeRanges> &ranges = store.nodes;
    const size_t n = nodes.size();
    for (NodeRanges &r : ranges)
        r.childFirst = 0;
    // Returns n for a node without a usable parent, so top-level nodes enter no child list.
    const auto parentOf = [&](size_t i) -> size_t {
        const NodeIndex parent = nodes[i].parentIndex;
        return parent >= 0 && static_cast<size_t>(parent) < n ? static_cast<size_t>(parent) : n;
    };
    for (size_t i = 0; i < n; ++i) {
        if (const size_t parent = parentOf(i); parent < n)
            ++ranges[parent].childFirst;
    }
    uint32_t total = 0;
    // Swaps each count for the sum of the counts before it. With parents -1, 0, 0, 1 the counts 2,
    // 1, 0, 0 become the first places 0, 2, 3, 3, and total ends at 3.
    for (size_t i = 0; i < n; ++i)
        total += std::exchange(ranges[i].childFirst, total);
    ranges[n].childFirst = total;
    std::vector<NodeIndex>().swap(store.children);
    ReserveAdvised(store.children, total);
    store.children.resize(total);
    // In the same example the children become 1, 2, 3 and the places move on to 2, 3, 3, 3.
    for (size_t i = 0; i < n; ++i) {
        if (const size_t parent = parentOf(i); parent < n)
            store.children[ranges[parent].childFirst++] = static_cast<NodeIndex>(i);
    }
    // Runs from the back so that each value is read before it is overwritten; the example returns
    // to 0, 2, 3, 3. Entry n already holds the total and is not touched.
    for (size_t i = n; i-- > 1;)
        ranges[i].childFirst = ranges[i - 1].childFirst;
    if (n > 0)
        ranges[0].childFirst = 0;
}

} // namespace vendrel
