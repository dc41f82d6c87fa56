// ParsePlanText on generated plans. BM_ParsePlanText repeats the parse of 1, 16 and
// 64 MiB plans; the BM_FirstParse* cases measure what a user meets, one parse in a fresh
// process with its page faults: run each alone, e.g.
//   parse_bench --benchmark_filter='BM_FirstParseWide/1/1$'
// Their counters: the process's peak RSS, the memory the parsed plan adds (RSS after
// minus before), the same for one more copy of the plan (the canvas's), per node.
#include "bench/plan_generator.h"
#include "plan/large_blocks.h"
#include "plan/plan_parser.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

const std::u16string &PlanOfMiB(size_t mib) {
    static std::map<size_t, std::u16string> cache;
    auto it = cache.find(mib);
    if (it == cache.end())
        it = cache.emplace(mib, vendrel::GenerateLargePlan(mib << 20)).first;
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
    state.counters["us_per_node"] =
        benchmark::Counter(static_cast<double>(nodes) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

double RssMiB() {
    long pages = 0;
    long resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

double PeakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One parse of text. Arguments: range(0) 1 with huge-page advice, 0 without; range(1) 1
// parses the shared text as the window does, 0 parses a view (one copy of the text made).
void FirstParse(benchmark::State &state, std::shared_ptr<const std::u16string> text) {
    vendrel::SetHugePageAdvice(state.range(0) != 0);
    const bool shared = state.range(1) != 0;
    const double before = RssMiB();
    vendrel::ParsedPlan plan;
    std::u16string error;
    for (auto _ : state) {
        const bool ok = shared ? vendrel::ParsePlanText(text, plan, error)
                               : vendrel::ParsePlanText(std::u16string_view(*text), plan, error);
        benchmark::DoNotOptimize(ok);
    }
    const double parsed = RssMiB();
    const vendrel::ParsedPlan canvasCopy = plan;
    const double copied = RssMiB();
    const double nodes = static_cast<double>(plan.nodes.size());
    state.counters["nodes"] = nodes;
    state.counters["text_utf16_MiB"] = static_cast<double>(text->size() * 2) / (1 << 20);
    state.counters["plan_adds_MiB"] = parsed - before;
    state.counters["copy_adds_MiB"] = copied - parsed;
    state.counters["plan_B_per_node"] = (parsed - before) * (1 << 20) / nodes;
    state.counters["copy_B_per_node"] = (copied - parsed) * (1 << 20) / nodes;
    state.counters["peak_rss_MiB"] = PeakRssMiB();
    state.counters["node_record_B"] = static_cast<double>(sizeof(vendrel::PlanNode));
}

void BM_FirstParseWide(benchmark::State &state) {
    FirstParse(state,
               std::make_shared<const std::u16string>(vendrel::GenerateWidePlan(100001, 300)));
}

void BM_FirstParseOneLineNodes(benchmark::State &state) {
    FirstParse(state, std::make_shared<const std::u16string>(
                          vendrel::GenerateOneLineNodes(size_t{64} << 20)));
}

} // namespace

BENCHMARK(BM_ParsePlanText)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstParseWide)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FirstParseOneLineNodes)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
