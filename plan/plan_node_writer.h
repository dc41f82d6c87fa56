// The one way into a node's text ranges, for the two producers of plans: the parser and
// the plan assembler. Everything else reads them through PlanNode's accessors.
#pragma once

#include "plan_model.h"

namespace vendrel {

class PlanNodeWriter {
public:
    // The node's line and name: ranges of the store's text, the name a prefix of the line.
    static void SetLine(PlanNode &node, uint32_t offset, uint32_t length, uint32_t nameLength) {
        node.m_lineOffset = offset;
        node.m_lineLength = length;
        node.m_nameLength = nameLength;
    }
    // The node's detail lines begin at first in the store's lines; count grows one by one.
    static void StartDetails(PlanNode &node, uint32_t first) {
        node.m_detailFirst = first;
        node.m_detailCount = 0;
    }
    static void AddDetail(PlanNode &node) { ++node.m_detailCount; }
    static void SetStore(PlanNode &node, std::shared_ptr<const PlanStore> store) {
        node.m_store = std::move(store);
    }
    static uint32_t ChildCount(const PlanNode &node) { return node.m_childCount; }
    static void SetChildren(PlanNode &node, uint32_t first, uint32_t count) {
        node.m_childFirst = first;
        node.m_childCount = count;
    }
};

// Fills store.children from every node's parentIndex (which must be -1 or a smaller
// index) and gives each node its range: the children of a node in increasing order.
void LinkChildren(std::vector<PlanNode> &nodes, PlanStore &store);

} // namespace vendrel
