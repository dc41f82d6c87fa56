// A large plan written as EXPLAIN (ANALYZE, VERBOSE, FORMAT JSON) output, indented
// as PostgreSQL indents it and psql -At prints it, streamed to a file.
#pragma once

#include <cstddef>
#include <string>

namespace vendrel {

// An Append over `subtrees` join subtrees of 20 nodes each (1 + 20 * subtrees nodes): a
// Hash Join over a Seq Scan and a Hash whose input is an Append of 16 partition index
// scans, every node with its Output and conditions. Returns the file's size in bytes, 0
// when it cannot be written.
size_t WriteExplainJsonPlan(const std::string &path, int subtrees);

} // namespace vendrel
