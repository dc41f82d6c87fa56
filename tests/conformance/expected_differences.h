// Where the parsed TEXT plan may differ from the server's JSON tree because the parsing
// rules themselves say so. Each entry gives its reason; the checker compares everything
// else and verifies that each listed difference still occurs, so the list cannot go stale.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace conformance {

struct ExpectedDifference {
    std::string_view query; // the capture folder
    // A detail line that the parser takes for a node line, recognised by the start of its
    // lineText. Such a node must be a leaf right under the node the line belongs to; it is
    // left out when the tree is compared with JSON.
    std::u16string_view phantomNodePrefix;
    // The COSTS OFF output still holds "(cost=" in that line, so it parses instead of
    // failing: exactly the phantom nodes come out.
    bool costsOffParses = false;
    std::string_view reason;
};

const std::vector<ExpectedDifference> &ExpectedDifferences();
// nullptr when the query has no expected difference.
const ExpectedDifference *FindExpectedDifference(std::string_view query);

} // namespace conformance
