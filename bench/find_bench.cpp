// One find over a plan of the size of the largest real plan seen (a 60 MB file of 172,860
// nodes): a text found nowhere, which reads every text of every node, and a text found in
// most nodes, which stops early in each.
#include "bench/plan_generator.h"
#include "mainwindow/plan_find.h"
#include "plan/plan_parser.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vendrel;

// As many nodes as the real plan (the generator's nodes are a little longer).
constexpr size_t kPlanChars = 70500ull * 1000;

const ParsedPlan &Plan() {
    static const ParsedPlan plan = [] {
        ParsedPlan parsed;
        std::u16string error;
        ParsePlanText(GenerateLargePlan(kPlanChars), parsed, error);
        return parsed;
    }();
    return plan;
}

void RunFind(benchmark::State &state, std::u16string_view text) {
    const ParsedPlan &plan = Plan();
    size_t matches = 0;
    for (auto _ : state) {
        const std::vector<NodeIndex> found = FindNodes(plan, text);
        matches = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["nodes"] = static_cast<double>(plan.nodes.size());
    state.counters["matches"] = static_cast<double>(matches);
}

void BM_FindNowhere(benchmark::State &state) {
    RunFind(state, u"no such text anywhere");
}
BENCHMARK(BM_FindNowhere)->Unit(benchmark::kMillisecond);

void BM_FindInMostNodes(benchmark::State &state) {
    RunFind(state, u"ACTUAL TIME");
}
BENCHMARK(BM_FindInMostNodes)->Unit(benchmark::kMillisecond);

void BM_FindFullWidth(benchmark::State &state) {
    RunFind(state, u"ｓｅｑ ｓｃａｎ");
}
BENCHMARK(BM_FindFullWidth)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
