#include "plan_assembler.h"

#include "plan_node_writer.h"

namespace vendrel {

PlanNode &PlanAssembler::AddNode(std::u16string_view name, NodeIndex parentIndex) {
    PlanNode &node = m_nodes.emplace_back();
    node.parentIndex = parentIndex;
    PlanNodeWriter::SetLine(node, static_cast<uint32_t>(m_text.size()),
                            static_cast<uint32_t>(name.size()), static_cast<uint32_t>(name.size()));
    PlanNodeWriter::StartDetails(node, static_cast<uint32_t>(m_lines.size()));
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
    PlanNodeWriter::AddDetail(m_nodes.back());
}

ParsedPlan PlanAssembler::Finish() {
    auto store = std::make_shared<PlanStore>();
    store->text = std::make_shared<const std::u16string>(std::move(m_text));
    store->lines = std::move(m_lines);
    ParsedPlan plan;
    plan.nodes = std::move(m_nodes);
    for (size_t i = 0; i < plan.nodes.size(); ++i) {
        PlanNode &node = plan.nodes[i];
        node.index = static_cast<NodeIndex>(i);
        if (node.parentIndex < 0)
            plan.rootIndex = node.index;
        PlanNodeWriter::SetStore(node, store);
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
    return assembler.Finish().nodes.front();
}

} // namespace vendrel
