// The texts of a card: the figures line at its foot, and any text as a card shows it.
#pragma once

#include "plan/plan_model.h"

#include <QString>

#include <string>
#include <string_view>

namespace vendrel {

// The measured figures when the node has them, else its estimate.
std::u16string CardMetricsText(const PlanNode &node);

// A text cut to what a card can ever show (a plan line can be megabytes long, and laying
// all of it out on every paint would take seconds), never between a surrogate pair.
QString CardString(std::u16string_view text);

} // namespace vendrel
