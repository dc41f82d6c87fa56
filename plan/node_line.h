// Readers of one trimmed node line such as
// "->  Seq Scan on t  (cost=0.00..17.00 rows=1000 width=16) (actual time=0.027..0.268 rows=1000
// loops=3)". Plain case-sensitive substring searches: they never fail, a missing or unreadable
// figure keeps the node's default.
#pragma once

#include "plan_model.h"

#include <string>
#include <string_view>

namespace vendrel {

bool IsNodeLine(std::u16string_view line);
std::u16string_view StripArrow(std::u16string_view line);
std::u16string_view ExtractNodeName(std::u16string_view line);
void ParseNodeFigures(PlanNode &node, std::u16string_view line);

} // namespace vendrel
