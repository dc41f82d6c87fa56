// Reads the captures that tools/conformance/run_conformance.py writes: per query a folder
// with the TEXT forms of each EXPLAIN variant and the server's JSON tree, flattened.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace conformance {

// One node of the server's JSON plan, in pre-order (the order of the TEXT node lines).
struct JsonNode {
    int32_t parent = -1;
    int64_t planRows = 0;
    std::optional<int64_t> actualLoops;     // only under ANALYZE
    std::optional<int64_t> actualRowsWhole; // integer part of "Actual Rows" (18 prints 6.66)
    std::string nodeType;
    std::string joinType;
    std::string strategy;
    std::string parentRelationship;
    std::string subplanName;
    std::string sortMethod;
    std::string sortSpaceType;
    std::optional<int64_t> workersLaunched;
    std::string filter;
};

// The EXPLAIN variants whose TEXT is compared with JSON; "costs_off" has no JSON.
inline const std::vector<std::string> kComparedVariants = {"plain", "analyze", "analyze_buffers",
                                                           "verbose_settings"};
inline const std::vector<std::string> kTextForms = {"bare", "psql"};

bool IsAnalyzeVariant(const std::string &variant);

std::string ReadFileBytes(const std::filesystem::path &path);
// The query folders of one capture directory, sorted by name.
std::vector<std::string> ListQueries(const std::filesystem::path &captures);
// Throws std::runtime_error on a malformed file: the driver and this reader must agree.
std::vector<JsonNode> ReadJsonTree(const std::filesystem::path &path);

} // namespace conformance
