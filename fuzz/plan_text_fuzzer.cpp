// Feeds arbitrary bytes to the parser, read once as UTF-8 and once as UTF-16 (little
// endian), then builds every text the application derives from a parsed plan. Any crash,
// sanitizer report or broken plan invariant is a finding.
#include "analysis/node_report.h"
#include "analysis/root_assessment.h"
#include "plan/plan_parser.h"
#include "plan/text_util.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace vendrel;

namespace {

// Aborting makes a broken rule end the run the way a crash does, so the fuzzer keeps the input
// that caused it.
void Require(bool condition, const char *what) {
    if (condition)
        return;
    std::fprintf(stderr, "plan invariant broken: %s\n", what);
    std::abort();
}

void CheckInvariants(const ParsedPlan &plan) {
    Require(plan.HasRoot(), "a successful parse has a root");
    // Each node without a parent overwrites this, so parents -1, 0, -1 leave 2, which the root
    // index must equal at the end.
    NodeIndex lastTopLevel = -1;
    for (NodeIndex i = 0; i < static_cast<NodeIndex>(plan.nodes.size()); ++i) {
        const PlanNode &n = plan.nodes[i];
        Require(n.index == i, "index is the position");
        // Also holds for a top-level node, whose parent is negative, and rules out cycles in the
        // parent links.
        Require(n.parentIndex < i, "a parent precedes its children");
        if (n.parentIndex < 0)
            lastTopLevel = i;
        NodeIndex previousChild = -1;
        for (NodeIndex c : n.childIndices()) {
            // Strictly rising indices exclude duplicates, and the range check has to come before c
            // is used as an index below.
            Require(c > previousChild && c < static_cast<NodeIndex>(plan.nodes.size()),
                    "children in order");
            Require(plan.nodes[c].parentIndex == i, "child points back to its parent");
            Require(plan.nodes[c].indent > n.indent, "a child is indented deeper");
            previousChild = c;
        }
        if (!n.hasActual)
            Require(n.actualRows == 0 && n.loops == 0 && n.selfTimeMs == 0.0,
                    "no measured figures");
        // The negated comparison lets NaN pass, which >= 0.0 would not.
        Require(!(n.selfTimeMs < 0.0), "self time is never negative");
        Require(!n.cardText().empty() && n.detailText().starts_with(n.name()),
                "node texts are filled");
    }
    Require(plan.rootIndex == lastTopLevel, "the root is the last top-level node");
}

void Exercise(std::u16string_view text) {
    ParsedPlan plan;
    std::u16string error;
    if (!ParsePlanText(text, plan, error)) {
        // Most arbitrary input may end here; a refusal is no finding as long as it leaves the plan
        // empty.
        Require(error == kParseFailedMessage && plan.nodes.empty() && plan.rootIndex == -1,
                "a failed parse reports the message and holds no nodes");
        Require(plan.sourceText() == text, "sourceText is the input");
        return;
    }
    Require(plan.sourceText() == text, "sourceText is the input");
    CheckInvariants(plan);
    // The report runs BuildNodeAdvice on the node against the plan total.
    for (const PlanNode &n : plan.nodes)
        Require(BuildNodeReport(plan, n.index).starts_with(n.detailText()),
                "report starts with the detail text");
    // The result is dropped: this call is only there to run the code under the sanitizers.
    BuildRootAssessment(plan);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Exercise(FromUtf8(std::string_view(reinterpret_cast<const char *>(data), size)));

    // An odd last byte is dropped: 5 bytes give 2 code units.
    std::u16string utf16(size / 2, u'\0');
    // Empty input may come with a null pointer, which memcpy must not get even for zero bytes;
    // copying also avoids reading data at an unsuitable alignment.
    if (!utf16.empty())
        std::memcpy(utf16.data(), data, utf16.size() * 2);
    Exercise(utf16);
    return 0;
}
