// The whole-plan assessment: counts, longest node time, timing, settings and planning
// lines, and a few rated remarks.
#pragma once

#include "plan/plan_model.h"

#include <string>

namespace vendrel {

std::u16string BuildRootAssessment(const ParsedPlan &plan);

} // namespace vendrel
