/*
 * Holds the fixed table of queries whose TEXT parses to extra nodes, and finds an entry by its
 * exact query name. The table is built on first use and then stays unchanged until the program
 * ends, so the pointers handed out remain valid.
 */
#include "expected_differences.h"

namespace conformance {

const std::vector<ExpectedDifference> &ExpectedDifferences() {
    static const std::vector<ExpectedDifference> list = {
        {"cost_literal_in_filter", u"Filter: ", true,
         "A node line is any line containing \"(cost=\"; the string literal in the Filter "
         "condition contains it, so the Filter line becomes an extra node (a child of the Seq "
         "Scan, being indented deeper) and COSTS OFF output still yields that one node."},
        {"node_like_query_line", u"Filter: ", true,
         "The same as cost_literal_in_filter: the Filter condition holds \"(cost=\"."},
    };
    return list;
}

const ExpectedDifference *FindExpectedDifference(std::string_view query) {
    for (const ExpectedDifference &d : ExpectedDifferences())
        if (d.query == query)
            return &d;
    return nullptr;
}

} // namespace conformance
