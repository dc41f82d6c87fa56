// The text format's writing of one plan node's properties, for StructuredTextWriter.
#pragma once

#include "structured_text_writer.h"

#include <string>
#include <string_view>
#include <vector>

namespace vendrel::structured {

using Value = StructuredValue;
using Member = StructuredValue::Member;

std::string_view Trimmed(std::string_view s);
const Value *Find(const std::vector<Member> &props, std::string_view key);
// A scalar's text, or empty when the key is absent or holds a list or an object.
std::string_view ScalarOf(const std::vector<Member> &props, std::string_view key);
bool IsTrue(std::string_view s);
bool IsZero(std::string_view s);

// The node line's parts: "Partial HashAggregate", " using idx on public.t x",
// "actual time=1.0..2.0 rows=3 loops=1".
std::string NodeName(const std::vector<Member> &props, std::string_view type);
std::string NodeTarget(const std::vector<Member> &props, std::string_view type);
std::string ActualText(const std::vector<Member> &props);

// Whether a node's properties come as the server writes them: its type first, the others in
// the order of their lines.
bool InServerOrder(const std::vector<Member> &props);
// Puts a node's properties in the order the server writes them, for documents whose keys
// were re-ordered on the way (jsonb, sorting tools).
void SortByServerOrder(std::vector<Member> &props);
// A property of a plan node the text format knows.
bool IsKnownNodeKey(std::string_view key);

// The detail lines of props[from...], unindented; done marks properties already written
// as part of another's line. verbose: the plan came from EXPLAIN (VERBOSE).
void DetailLines(const std::vector<Member> &props, std::vector<char> &done, size_t from,
                 bool verbose, std::vector<std::string> &lines);

// "Buffers: shared hit=1 read=2, temp written=3", empty when every count is zero.
std::string BuffersLine(const std::vector<Member> &props);

// Lines after the plan.
std::string TimeLine(const char *label, std::string_view ms);
void JitLines(const Value &jit, std::vector<std::string> &lines);
void TriggerLines(const Value &triggers, std::vector<std::string> &lines);

} // namespace vendrel::structured
