// Plans with very long lines, and big texts made of real plans, for benchmarks and tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vendrel {

// A Nested Loop over two scans; the first scan's name has nameChars characters.
std::u16string GenerateLongNamePlan(size_t nameChars);

// A Limit over a Seq Scan whose Filter is an IN list (as ORMs write them) of at least
// listChars characters, with planning and execution time lines.
std::u16string GenerateLongFilterPlan(size_t listChars);

// The text repeated until it holds at least minChars characters.
std::u16string RepeatText(std::u16string_view text, size_t minChars);

} // namespace vendrel
