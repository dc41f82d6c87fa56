// The summary of a whole plan, read from real plans: planning, JIT, triggers, settings,
// serialization, workers, and the warnings.
#include "figure_plans.h"

#include "analysis/plan_summary.h"

#include <gtest/gtest.h>

using namespace vendrel;

namespace {

// The plan and its figures are destroyed on return, so the tests using this helper depend on a
// summary that does not point back into them.
PlanSummary SummaryOf(const char *name, const char *version) {
    const ParsedPlan plan = FigurePlan(name, version);
    return BuildPlanSummary(plan, ComputePlanFigures(plan));
}

} // namespace

TEST(PlanSummary, TimesJitAndSettings) {
    const PlanSummary jit = SummaryOf("jit", "pg15");
    EXPECT_EQ(jit.planningMs, 0.655);
    // An optional compared with a number is unequal when empty, so a missing execution time fails
    // here without a separate check.
    EXPECT_EQ(jit.executionMs, 242.609);
    ASSERT_TRUE(jit.planningBuffers);
    EXPECT_EQ(jit.planningBuffers->sharedHit, 173);
    EXPECT_EQ(jit.jitFunctions, 6);
    EXPECT_EQ(jit.jitOptions,
              u"Inlining true, Optimization true, Expressions true, Deforming true");
    // Copied into pairs so that names, values and order are compared in one step, without needing
    // an equality operator on JitTiming.
    std::vector<std::pair<std::u16string, double>> timings;
    for (const JitTiming &timing : jit.jitTimings)
        timings.emplace_back(timing.name, timing.ms);
    // Total is an entry like the others, after the phases it covers: 0.386 + 61.098 + 34.398 +
    // 38.515 = 134.397.
    EXPECT_EQ(timings, (std::vector<std::pair<std::u16string, double>>{{u"Generation", 0.386},
                                                                       {u"Inlining", 61.098},
                                                                       {u"Optimization", 34.398},
                                                                       {u"Emission", 38.515},
                                                                       {u"Total", 134.397}}));
    EXPECT_EQ(jit.settings,
              (std::vector<std::u16string>{u"jit_above_cost = '0'", u"jit_inline_above_cost = '0'",
                                           u"jit_optimize_above_cost = '0'",
                                           u"max_parallel_workers_per_gather = '0'"}));
    EXPECT_TRUE(jit.warnings.empty());
    // PostgreSQL 17 and later split out the deforming time.
    const ParsedPlan deform = TextPlan(
        u"Result  (cost=0.00..0.01 rows=1 width=4) (actual time=0.1..0.2 rows=1 loops=1)\n"
        u"Planning Time: 0.1 ms\n"
        u"JIT:\n"
        u"  Functions: 2\n"
        u"  Options: Inlining false, Optimization false, Expressions true, Deforming true\n"
        u"  Timing: Generation 0.500 ms (Deform 0.100 ms), Inlining 0.000 ms, Total 1.500 ms\n"
        u"Execution Time: 2.0 ms\n");
    const PlanSummary summary = BuildPlanSummary(deform, ComputePlanFigures(deform));
    // The four are Generation, Deform, Inlining and Total. Deform stands in parentheses inside
    // Generation's figure but becomes an entry of its own right after it, so adding up the phases
    // would count its 0.100 ms twice.
    ASSERT_EQ(summary.jitTimings.size(), 4u);
    EXPECT_EQ(summary.jitTimings[1].name, u"Deform");
    EXPECT_EQ(summary.jitTimings[1].ms, 0.1);
    EXPECT_EQ(summary.jitFunctions, 2);
}

TEST(PlanSummary, TriggersWithTheirShareOfTheExecutionTime) {
    for (const char *version : {"pg15", "pg18"}) {
        SCOPED_TRACE(version);
        const PlanSummary summary = SummaryOf("triggers", version);
        // Stops the test on a wrong count, since the lines below index into the vector.
        ASSERT_EQ(summary.triggers.size(), 2u);
        EXPECT_EQ(summary.triggers[0].name, u"accounts_audit");
        EXPECT_EQ(summary.triggers[0].relation, u"accounts");
        EXPECT_EQ(summary.triggers[1].name, u"ledger_before");
        EXPECT_EQ(summary.triggers[1].calls, 50);
        ASSERT_TRUE(summary.executionMs);
        // The share is recomputed from the summary's own figures, so the same check serves both
        // versions although their measured times may differ.
        EXPECT_NEAR(summary.triggers[0].percent,
                    summary.triggers[0].timeMs * 100.0 / *summary.executionMs, 1e-9);
    }
    // Two forms of the trigger line: a constraint trigger with its table, and a plain one with no
    // "on" part.
    const ParsedPlan plan =
        TextPlan(u"Result  (cost=0.00..0.01 rows=1 width=4) (actual time=0.1..0.2 rows=1 loops=1)\n"
                 u"Trigger for constraint orders_customer_fk on orders: time=1.500 calls=3\n"
                 u"Trigger audit: time=0.250 calls=1\n"
                 u"Execution Time: 2.0 ms\n");
    const PlanSummary summary = BuildPlanSummary(plan, ComputePlanFigures(plan));
    ASSERT_EQ(summary.triggers.size(), 2u);
    // Only the leading "Trigger " is dropped, so "for constraint" stays in the name and tells
    // these from ordinary triggers.
    EXPECT_EQ(summary.triggers[0].name, u"for constraint orders_customer_fk");
    EXPECT_EQ(summary.triggers[0].relation, u"orders");
    // 1.5 ms of 2.0 ms is exactly 75%, and the values have exact binary forms, so no tolerance is
    // needed.
    EXPECT_EQ(summary.triggers[0].percent, 75.0);
    EXPECT_EQ(summary.triggers[1].name, u"audit");
    EXPECT_EQ(summary.triggers[1].relation, u"");
}

TEST(PlanSummary, SerializationOfPostgreSql18) {
    const PlanSummary summary = SummaryOf("serialize", "pg18");
    EXPECT_EQ(summary.serializationMs, 0.202);
    EXPECT_EQ(summary.serialization, u"time=0.202 ms  output=152kB  format=text");
    // This plan reports no JIT, and the function count must then be unset.
    EXPECT_FALSE(summary.jitFunctions);
}

// Warnings are sentences: workers planned but not launched, a node looped more than a
// million times, exclusive times that do not add up.
TEST(PlanSummary, WarningsInPlainSentences) {
    for (const char *version : {"pg15", "pg18"}) {
        SCOPED_TRACE(version);
        // The counterpart to the plan below: both planned workers started, so the Gather is listed
        // but raises no warning.
        const PlanSummary launched = SummaryOf("parallel_hash_join", version);
        ASSERT_EQ(launched.gathers.size(), 1u);
        EXPECT_EQ(launched.gathers[0].planned, 2);
        EXPECT_EQ(launched.gathers[0].launched, 2);
        EXPECT_TRUE(launched.warnings.empty());

        const PlanSummary none = SummaryOf("workers_not_launched", version);
        ASSERT_EQ(none.gathers.size(), 1u);
        EXPECT_EQ(none.gathers[0].launched, 0);
        EXPECT_EQ(none.warnings, (std::vector<std::u16string>{
                                     u"Gather (ノード 1) はワーカーを 2 個計画しましたが、"
                                     u"起動したのは 0 個です。"}));
    }
    // Only the inner scan passes the loop limit; the outer scan's 2000000 is a row count. The
    // exclusive times are 899, 1 and 0 ms and add up to the root's 900, so no second warning is
    // expected.
    const ParsedPlan looped =
        TextPlan(u"Nested Loop  (cost=0.00..1.00 rows=1 width=4) (actual time=0.1..900.000 rows=1 "
                 u"loops=1)\n"
                 u"  ->  Seq Scan on a  (cost=0.00..1.00 rows=1 width=4) (actual time=0.1..1.000 "
                 u"rows=2000000 loops=1)\n"
                 u"  ->  Index Scan using i on b  (cost=0.00..1.00 rows=1 width=4) (actual "
                 u"time=0.000..0.000 rows=1 loops=2000000)\n"
                 u"Execution Time: 901.0 ms\n");
    // Node numbers in warnings count from zero: the Index Scan is the third node and appears as 2.
    EXPECT_EQ(BuildPlanSummary(looped, ComputePlanFigures(looped)).warnings,
              (std::vector<std::u16string>{u"Index Scan using i on b (ノード 2) は 2000000 "
                                           u"回繰り返されています。"}));
    const PlanSummary unreconciled = SummaryOf("nested_loop_100k", "pg15");
    // Guards the access to the first warning below, which would be out of bounds on an empty list.
    ASSERT_FALSE(unreconciled.warnings.empty());
    // Only the opening words are compared, which leaves the rest of the sentence and any further
    // warnings unchecked.
    EXPECT_TRUE(unreconciled.warnings[0].starts_with(u"各ノードの排他時間の合計"));
}
