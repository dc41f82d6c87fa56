// Whatever the bytes, the parser and the text builders finish without fault and every
// successful parse holds the plan invariants.
#include "bench/plan_generator.h"
#include "plan/node_text.h"
#include "plan/plan_parser.h"
#include "plan/sample_plan.h"

#include <gtest/gtest.h>

#include <random>

using namespace vendrel;

namespace {

// Checks what a successful parse promises about its nodes. The ASSERT macros return only from this
// function, so a caller's loop goes on with its next input after a failure.
void ExpectInvariants(const ParsedPlan &plan) {
    ASSERT_FALSE(plan.nodes.empty());
    ASSERT_GE(plan.rootIndex, 0);
    NodeIndex lastTopLevel = -1;
    for (NodeIndex i = 0; i < static_cast<NodeIndex>(plan.nodes.size()); ++i) {
        const PlanNode &n = plan.nodes[i];
        ASSERT_EQ(n.index, i);
        // Parents come before their children, so the parent links cannot form a cycle. The value
        // -1 of a top-level node passes as well.
        ASSERT_LT(n.parentIndex, i);
        if (n.parentIndex < 0)
            lastTopLevel = i;
        // Child lists and parent links must agree, and a child is strictly deeper than its parent;
        // nodes of equal indent are never parent and child.
        for (NodeIndex c : n.childIndices()) {
            ASSERT_EQ(plan.nodes[c].parentIndex, i);
            ASSERT_GT(plan.nodes[c].indent, n.indent);
        }
        if (!n.hasActual) {
            ASSERT_EQ(n.actualRows, 0);
            ASSERT_EQ(n.loops, 0);
            ASSERT_EQ(n.selfTimeMs, 0.0);
        }
        ASSERT_FALSE(n.cardText().empty());
        ASSERT_TRUE(n.detailText().starts_with(n.name()));
    }
    // With several trees in one text, the root is the last node without a parent.
    ASSERT_EQ(plan.rootIndex, lastTopLevel);
}

} // namespace

TEST(Robustness, RandomTextsNeverFault) {
    // The fixed seed gives the same texts on each run, so a failing round can be repeated.
    std::mt19937 rng(12345);
    std::u16string alphabet = u" ->()=.:0123456789\r\n\tcostrwsdlpaxiu\u3000\"-";
    // Added separately because a string built from a literal would end at its first zero
    // character.
    alphabet += char16_t(0);
    alphabet += char16_t(0xD800); // a lone surrogate
    // Single random characters would hardly ever spell "(cost=", so one step in four adds a whole
    // fragment to get past the first checks of the parser.
    const std::u16string_view pieces[] = {
        u"(cost=",       u"  ->  ",    u"..",        u"rows=", u"loops=", u"(actual ",
        u"actual time=", u"Planning:", u"Settings:", u"\n",    u"      ", u"Buffers: read=1"};
    for (int round = 0; round < 3000; ++round) {
        std::u16string text;
        const int len = rng() % 300;
        for (int i = 0; i < len; ++i) {
            if (rng() % 4 == 0)
                text += pieces[rng() % std::size(pieces)];
            else
                text += alphabet[rng() % alphabet.size()];
        }
        ParsedPlan plan;
        std::u16string error;
        if (ParsePlanText(text, plan, error))
            ExpectInvariants(plan);
        else
            EXPECT_FALSE(error.empty());
    }
}

TEST(Robustness, TruncatedRealPlansParseOrFailCleanly) {
    const std::u16string big = GenerateLargePlan(20000);
    for (std::u16string_view source : {SamplePlanText, std::u16string_view(big)}) {
        // Steps of 7 cut through words, numbers and line breaks alike. For the sample's 2263
        // characters the cuts run from 0 to 2261, the last one just before the final line break.
        // Both outcomes are accepted, but a plan that parses must hold the invariants.
        for (size_t cut = 0; cut <= source.size(); cut += 7) {
            ParsedPlan plan;
            std::u16string error;
            if (ParsePlanText(source.substr(0, cut), plan, error))
                ExpectInvariants(plan);
        }
    }
}

TEST(Robustness, DeepChainParsesAsOneChain) {
    const std::u16string text = GenerateDeepChain(3000);
    ParsedPlan plan;
    std::u16string error;
    ASSERT_TRUE(ParsePlanText(text, plan, error));
    ASSERT_EQ(plan.nodes.size(), 3000u);
    // Starts at 1 because node 0 has no parent. The call below covers it: the root must be the
    // last top-level node.
    for (NodeIndex i = 1; i < 3000; ++i)
        ASSERT_EQ(plan.nodes[i].parentIndex, i - 1);
    ExpectInvariants(plan);
}
