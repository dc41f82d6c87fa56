// Turns PostgreSQL text-format EXPLAIN output, bare or as psql prints it, into a
// ParsedPlan. The tree comes from the indentation of the node lines alone; every other
// line is attached to the node above it or to a plan-wide section.
#pragma once

#include "plan_model.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vendrel {

inline constexpr std::u16string_view kParseFailedMessage =
    u"Could not parse any nodes. Paste PostgreSQL text-format EXPLAIN output.";
// Node strings are 32-bit ranges of the text; no plan file comes near this size.
inline constexpr size_t kMaxPlanTextChars = size_t{1} << 30;
inline constexpr std::u16string_view kTextTooLargeMessage =
    u"The text is too large to parse (more than 1073741824 characters).";

// Returns true when at least one node was found; otherwise sets error and returns false
// (plan then holds the sections found, but no nodes). The plan shares text: its node
// strings and sourceText are views of it, and nothing is copied.
// `progress`, when given, is told now and then (about every million characters) how many
// characters of the text have been read.
using ParseProgress = std::function<void(size_t charsRead)>;
bool ParsePlanText(std::shared_ptr<const std::u16string> text, ParsedPlan &plan,
                   std::u16string &error, const ParseProgress &progress = {});
// The same on a copy of text, made once and shared by the plan.
bool ParsePlanText(std::u16string_view text, ParsedPlan &plan, std::u16string &error);

// The self-time rule: own time over all loops minus the children's, never below 0.
double ComputeSelfTimeMs(const ParsedPlan &plan, const PlanNode &node);

} // namespace vendrel
