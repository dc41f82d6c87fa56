// The whole-plan assessment, and the advice and the report of every node, on a generated
// plan of 64 MiB of text (parsed once, outside the timed loops).
#include "analysis/node_advice.h"
#include "analysis/node_report.h"
#include "analysis/root_assessment.h"
#include "bench/plan_generator.h"
#include "plan/plan_parser.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The static local is built on the first call, so whichever benchmark runs first pays for the
// parse, and the later ones share the same read-only plan. Each benchmark must call this before
// its loop to keep that cost out of the timing.
const vendrel::ParsedPlan &LargePlan() {
    static const vendrel::ParsedPlan plan = [] {
        vendrel::ParsedPlan parsed;
        std::u16string error;
        if (!vendrel::ParsePlanText(vendrel::GenerateLargePlan(64u << 20), parsed, error)) {
            // Without a plan there is nothing to measure, so the whole process stops.
            std::fputs("the generated plan did not parse\n", stderr);
            std::exit(1);
        }
        return parsed;
    }();
    return plan;
}

// Call after the timed loop, when iterations() is final. 1,000 nodes over 5 iterations give 5,000
// items, while the nodes counter stays at 1,000.
void CountNodes(benchmark::State &state, size_t nodesPerIteration) {
    state.counters["nodes"] = static_cast<double>(nodesPerIteration);
    state.SetItemsProcessed(static_cast<int64_t>(nodesPerIteration) * state.iterations());
}

void BM_RootAssessment(benchmark::State &state) {
    const vendrel::ParsedPlan &plan = LargePlan();
    for (auto _ : state)
        benchmark::DoNotOptimize(vendrel::BuildRootAssessment(plan));
    CountNodes(state, plan.nodes.size());
}

void BM_AdviceOfEveryNode(benchmark::State &state) {
    const vendrel::ParsedPlan &plan = LargePlan();
    // Taken once before the loop, so only the advice is timed.
    const double totalMs = vendrel::PlanTotalMs(plan);
    for (auto _ : state) {
        size_t chars = 0;
        for (const vendrel::PlanNode &node : plan.nodes)
            chars += vendrel::BuildNodeAdvice(node, totalMs).size();
        // Using the summed lengths keeps the compiler from discarding the advice as unused.
        benchmark::DoNotOptimize(chars);
    }
    CountNodes(state, plan.nodes.size());
}

void BM_ReportOfEveryNode(benchmark::State &state) {
    const vendrel::ParsedPlan &plan = LargePlan();
    // Reports are asked for by index, so the count is converted once to the index type.
    const auto count = static_cast<vendrel::NodeIndex>(plan.nodes.size());
    for (auto _ : state) {
        size_t chars = 0;
        for (vendrel::NodeIndex i = 0; i < count; ++i)
            chars += vendrel::BuildNodeReport(plan, i).size();
        benchmark::DoNotOptimize(chars);
    }
    CountNodes(state, plan.nodes.size());
}

} // namespace

BENCHMARK(BM_RootAssessment)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AdviceOfEveryNode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReportOfEveryNode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
