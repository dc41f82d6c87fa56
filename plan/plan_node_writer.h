// The one way into where a node's texts stand, for the two producers of plans: the parser
// and the plan assembler. Everything else reads them through PlanNode's accessors.
#pragma once

#include "plan_model.h"

#include <vector>

namespace vendrel {

class PlanNodeWriter {
public:
    // Makes the node read its texts from entry `slot` of the store's NodeRanges.
    static void Attach(PlanNode &node, const StoreRef &store, uint32_t slot) {
        node.m_store = store;
        node.m_slot = slot;
    }
};

// Appends the entry after the last node, which ends the last node's detail lines and
// children. Call once every node and detail line is in the store, and before LinkChildren.
void CloseNodeRanges(PlanStore &store);

// Fills store.children from every node's parentIndex (which must be -1 or a smaller
// index) and gives each node its range: the children of a node in increasing order.
// Node i's ranges are entry i of store.nodes, which holds one entry more than nodes.
void LinkChildren(const std::vector<PlanNode> &nodes, PlanStore &store);

} // namespace vendrel
