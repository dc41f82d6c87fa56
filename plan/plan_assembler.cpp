/*
 * Collects node and detail texts into one growing string and records where each stands as offsets,
 * which stay right when the string reallocates. AddNode must come first, since a detail line
 * belongs to the last node added. Finish moves everything into a store, closes the ranges,
 * attaches the nodes and then links the children, leaving the assembler empty for another plan.
 */
#include "plan_assembler.h"

#include "plan_node_writer.h"

namespace vendrel {

PlanNode &PlanAssembler::AddNode(std::u16string_view name, NodeIndex parentIndex) {
    PlanNode &node = m_nodes.emplace_back();
    node.parentIndex = parentIndex;
    NodeRanges ranges;
    ranges.lineOffset = static_cast<uint32_t>(m_text.size());
    ranges.lineLength = static_cast<uint32_t>(name.size());
    ranges.nameLength = static_cast<uint32_t>(name.size());
    ranges.detailFirst = static_cast<uint32_t>(m_lines.size());
    m_ranges.push_back(ranges);
    m_text += name;
    return node;
}

void PlanAssembler::AddDetailLine(std::u16string_view line) {
    if (m_nodes.empty())
        return;
    LineRange range;
    range.offset = static_cast<uint32_t>(m_text.size());
    range.length = static_cast<uint32_t>(line.size());
    range.kind = static_cast<uint32_t>(ClassifyDetailLine(line));
    m_lines.push_back(range);
    m_text += line;
}

ParsedPlan PlanAssembler::Finish() {
    auto *store = new PlanStore;
    // This reference owns the store from here on, so it is freed if a later step throws or if no
    // node refers to it.
    const StoreRef storeRef(store);
    store->text = std::make_shared<const std::u16string>(std::move(m_text));
    store->nodes = std::move(m_ranges);
    store->lines = std::move(m_lines);
    CloseNodeRanges(*store);
    ParsedPlan plan;
    plan.nodes = std::move(m_nodes);
    for (size_t i = 0; i < plan.nodes.size(); ++i) {
        PlanNode &node = plan.nodes[i];
        node.index = static_cast<NodeIndex>(i);
        if (node.parentIndex < 0)
            plan.rootIndex = node.index;
        PlanNodeWriter::Attach(node, storeRef, static_cast<uint32_t>(i));
    }
    LinkChildren(plan.nodes, *store);
    *this = PlanAssembler();
    return plan;
}

PlanNode MakeNode(std::u16string_view name,
                  std::initializer_list<std::u16string_view> detailLines) {
    PlanAssembler assembler;
    assembler.AddNode(name);
    for (std::u16string_view line : detailLines)
        assembler.AddDetailLine(line);
    // The node is copied out of the temporary plan and keeps the store alive through its own
    // reference.
    return assembler.Finish().nodes.front();
}

} // namespace vendrel
