// The figures line at the foot of a card.
#pragma once

#include "plan/plan_model.h"

#include <string>

namespace vendrel {

// The measured figures when the node has them, else its estimate.
std::u16string CardMetricsText(const PlanNode &node);

} // namespace vendrel
