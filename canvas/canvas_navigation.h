// Moving between a tree's nodes with the keyboard: siblings left and right, the parent
// above, the first child below and the root. Plain tree arithmetic, shared by every view
// that draws a plan as a tree.
#pragma once

#include "plan/plan_model.h"

#include <cstdint>

namespace vendrel {

enum class TreeMove { PreviousSibling, NextSibling, Parent, FirstChild, Root };

// The node a move from `current` leads to; `current` itself where there is none (the
// root's parent, a leaf's child, the last sibling's next one). From no node at all
// (-1 or out of range) every move leads to the root.
NodeIndex NodeAfterMove(const ParsedPlan &plan, NodeIndex current, TreeMove move);

// The origin (content units) that brings lo..hi wholly into a page of `page` units that
// starts at `origin`, moving as little as possible and keeping `pad` units free around the
// span when they fit; a span wider than the page shows its start.
double RevealOrigin(double origin, double page, int64_t lo, int64_t hi, int32_t pad);

} // namespace vendrel
