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

// A flat plan of one Append over nodeCount - 1 Seq Scans, each with Output, Filter,
// Rows Removed and Buffers lines, the Filter lengthened so that every scan takes about
// charsPerNode characters: e.g. 100,001 nodes in 30 MB of text.
std::u16string GenerateWidePlan(int nodeCount, size_t charsPerNode);

// The most nodes a text of minChars characters can hold: lines of 9 characters,
// "n(cost=)\n", each a node without figures (7,456,540 of them in 64 MiB).
std::u16string GenerateOneLineNodes(size_t minChars);

// The widest tree a text of minChars characters can hold: one root, "r(cost=)", and lines
// of 10 characters, " n(cost=)\n", each a child of it (6,710,886 nodes in 64 MiB). Every
// node is in the tree view, where the plan of GenerateOneLineNodes shows only its root.
std::u16string GenerateOneLineChildren(size_t minChars);

} // namespace vendrel
