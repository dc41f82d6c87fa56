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

std::u16string_view PlanNode::lineText() const {
    if (!m_store)
        return {};
    return std::u16string_view(*m_store->text).substr(m_lineOffset, m_lineLength);
}

std::u16string_view PlanNode::name() const {
    if (!m_store)
        return {};
    return std::u16string_view(*m_store->text).substr(m_lineOffset, m_nameLength);
}

std::u16string_view PlanNode::cardText() const {
    return BuildCardText(*this);
}

std::u16string PlanNode::detailText() const {
    return BuildDetailText(*this);
}

static LineList Lines(const std::shared_ptr<const PlanStore> &store, uint32_t first, uint32_t count,
                      int filter) {
    if (!store || count == 0)
        return {};
    const LineRange *begin = store->lines.data() + first;
    return LineList(store->text->data(), begin, begin + count, filter);
}

LineList PlanNode::detailLines() const {
    return Lines(m_store, m_detailFirst, m_detailCount, LineList::kAllKinds);
}

LineList PlanNode::bufferLines() const {
    return Lines(m_store, m_detailFirst, m_detailCount, static_cast<int>(LineKind::Buffer));
}

LineList PlanNode::outputLines() const {
    return Lines(m_store, m_detailFirst, m_detailCount, static_cast<int>(LineKind::Output));
}

LineList PlanNode::otherLines() const {
    return Lines(m_store, m_detailFirst, m_detailCount, static_cast<int>(LineKind::Other));
}

ChildList PlanNode::childIndices() const {
    if (!m_store || m_childCount == 0)
        return {};
    return {m_store->children.data() + m_childFirst, m_childCount};
}

ParsedPlan::ParsedPlan(const ParsedPlan &other)
    : planningTime(other.planningTime), executionTime(other.executionTime),
      planningDetails(other.planningDetails), settings(other.settings), rootIndex(other.rootIndex),
      m_sourceText(other.m_sourceText) {
    ReserveAdvised(nodes, other.nodes.size());
    nodes.insert(nodes.end(), other.nodes.begin(), other.nodes.end());
}

ParsedPlan &ParsedPlan::operator=(const ParsedPlan &other) {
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

void LinkChildren(std::vector<PlanNode> &nodes, PlanStore &store) {
    // Count each node's children, give each node its range by running sums, then fill the
    // ranges in node order, which keeps every child list increasing. `slots` holds the
    // counts first, then each range's next free place.
    std::vector<uint32_t> slots(nodes.size(), 0);
    size_t total = 0;
    for (const PlanNode &node : nodes) {
        if (node.parentIndex < 0 || static_cast<size_t>(node.parentIndex) >= nodes.size())
            continue;
        ++slots[static_cast<size_t>(node.parentIndex)];
        ++total;
    }
    std::vector<NodeIndex>().swap(store.children);
    ReserveAdvised(store.children, total);
    store.children.resize(total);
    uint32_t first = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        PlanNodeWriter::SetChildren(nodes[i], first, slots[i]);
        const uint32_t count = slots[i];
        slots[i] = first;
        first += count;
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        const NodeIndex parent = nodes[i].parentIndex;
        if (parent >= 0 && static_cast<size_t>(parent) < nodes.size())
            store.children[slots[static_cast<size_t>(parent)]++] = static_cast<NodeIndex>(i);
    }
}

} // namespace vendrel
