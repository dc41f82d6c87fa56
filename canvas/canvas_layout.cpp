// Card layout: every subtree gets a slot as wide as its children's slots side by side,
// and each card is centred over its slot. Both passes walk the tree with an explicit
// stack, so a plan thousands of levels deep cannot overflow the call stack.
#include "CPlanCanvasCtrl.h"

#include <algorithm>

namespace vendrel {

namespace {

// The width of the row of children's slots with the gaps between them.
int32_t ChildRowWidth(const std::vector<int32_t> &widths, const PlanNode &node) {
    int32_t sum = 0;
    for (NodeIndex child : node.childIndices())
        sum += widths[static_cast<size_t>(child)];
    return sum + CPlanCanvasCtrl::SiblingGap * static_cast<int32_t>(node.childIndices().size() - 1);
}

} // namespace

int CPlanCanvasCtrl::MeasureSubtree(NodeIndex index) {
    struct Frame {
        NodeIndex node;
        size_t nextChild;
    };
    // invariant: each frame's children before nextChild have their widths stored.
    std::vector<Frame> stack{{index, 0}};
    while (!stack.empty()) {
        Frame &top = stack.back();
        const PlanNode &node = m_plan.nodes[static_cast<size_t>(top.node)];
        if (top.nextChild < node.childIndices().size()) {
            const NodeIndex child = node.childIndices()[top.nextChild++];
            stack.push_back({child, 0}); // invalidates `top`
            continue;
        }
        const int32_t width = node.childIndices().empty()
                                  ? CardWidth
                                  : std::max(ChildRowWidth(m_subtreeWidths, node), CardWidth);
        m_subtreeWidths[static_cast<size_t>(top.node)] = width;
        stack.pop_back();
    }
    return m_subtreeWidths[static_cast<size_t>(index)];
}

void CPlanCanvasCtrl::PlaceSubtree(NodeIndex index, int x, int y) {
    struct Slot {
        NodeIndex node;
        int x;
        int y;
    };
    std::vector<Slot> pending{{index, x, y}};
    while (!pending.empty()) {
        const Slot slot = pending.back();
        pending.pop_back();
        PlanNode &node = m_plan.nodes[static_cast<size_t>(slot.node)];
        const int32_t w = m_subtreeWidths[static_cast<size_t>(slot.node)];
        const int32_t left = slot.x + (w - CardWidth) / 2;
        node.cardRect = {left, slot.y, left + CardWidth, slot.y + CardHeight};
        if (node.childIndices().empty())
            continue;

        // The children's row is centred in the slot (it fills it whenever there are children).
        int32_t cx = slot.x + (w - ChildRowWidth(m_subtreeWidths, node)) / 2;
        for (NodeIndex child : node.childIndices()) {
            pending.push_back({child, cx, slot.y + LevelPitch});
            cx += m_subtreeWidths[static_cast<size_t>(child)] + SiblingGap;
        }
    }
}

} // namespace vendrel
