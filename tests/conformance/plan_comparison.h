// Compares a parsed TEXT plan with the server's JSON tree, and the psql form of a plan
// with its bare form. Each returns its findings as readable lines; empty means equal.
#pragma once

#include "capture_files.h"
#include "expected_differences.h"
#include "plan/plan_model.h"

#include <string>
#include <vector>

namespace conformance {

// The parsed nodes that stand for plan nodes: all of them, less the phantom nodes of an
// expected difference (which must be leaves right under the node above them).
std::vector<vendrel::NodeIndex> RealNodes(const vendrel::ParsedPlan &plan,
                                          const ExpectedDifference *expected,
                                          std::vector<std::string> &findings);

std::vector<std::string> CompareWithJson(const vendrel::ParsedPlan &plan,
                                         const std::vector<JsonNode> &json, bool analyze,
                                         const ExpectedDifference *expected);

std::vector<std::string> CompareForms(const vendrel::ParsedPlan &bare,
                                      const vendrel::ParsedPlan &psql);

} // namespace conformance
