// Deterministic generators of large, realistic EXPLAIN (ANALYZE, BUFFERS, VERBOSE) texts
// for benchmarks and stress tests.
#pragma once

#include <cstddef>
#include <string>

namespace vendrel {

// A plan like those over thousands of partitions: a wide Append of join subtrees, some
// of them deep nested-loop chains, with Output, Buffers, Filter and worker lines, as
// psql-free bare text with "\n" breaks. Grows until it holds at least minChars characters.
std::u16string GenerateLargePlan(size_t minChars);

// A chain of `levels` nodes, each indented one column deeper than its parent: the
// deepest tree a text of levels^2 / 2 characters can hold.
std::u16string GenerateDeepChain(int levels);

} // namespace vendrel
