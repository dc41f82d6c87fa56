// ParsePlanText on generated plans of 1, 16 and 64 MiB of text.
#include "bench/plan_generator.h"
#include "plan/plan_parser.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

const std::u16string &PlanOfMiB(size_t mib) {
    static std::map<size_t, std::u16string> cache;
    auto it = cache.find(mib);
    if (it == cache.end()) it = cache.emplace(mib, vendrel::GenerateLargePlan(mib << 20)).first;
    return it->second;
}

void BM_ParsePlanText(benchmark::State &state) {
    const std::u16string &text = PlanOfMiB(static_cast<size_t>(state.range(0)));
    size_t nodes = 0;
    for (auto _ : state) {
        auto plan = std::make_unique<vendrel::ParsedPlan>();
        std::u16string error;
        benchmark::DoNotOptimize(vendrel::ParsePlanText(text, *plan, error));
        nodes = plan->nodes.size();
        state.PauseTiming(); // freeing the plan is not part of parsing
        plan.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["us_per_node"] = benchmark::Counter(
        static_cast<double>(nodes) * state.iterations(),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_ParsePlanText)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
