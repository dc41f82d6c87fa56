// The two texts every node carries: the one line shown on its card and the full detail
// text of the report pane.
#pragma once

#include "plan_model.h"

#include <string>

namespace vendrel {

inline constexpr std::u16string_view kCardFallbackText =
    u"Rows and timing are shown in the card footer.";

// The first detail line that starts with a card key (keys in priority order), else the
// fallback text; a view of the node's text, valid as long as the node.
std::u16string_view BuildCardText(const PlanNode &node);
// Needs selfTimeMs to be computed already. extraCapacity: room reserved for what the
// caller appends, so that appending does not copy the text again.
std::u16string BuildDetailText(const PlanNode &node, size_t extraCapacity = 0);

} // namespace vendrel
