// The reader in front of the parser on 60 MB inputs: an auto_explain log of real entries
// read and listed, and the file of real text plans the big end-to-end test opens read (the
// text path must add next to nothing to the parse beside it). Run each benchmark in a
// process of its own (--benchmark_filter=NAME): peak_rss_MB is the process's peak.
#include "bench/peak_rss.h"
#include "formats/plan_input.h"
#include "formats/plan_list.h"
#include "plan/plan_parser.h"
#include "plan/text_util.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

using namespace vendrel;

constexpr size_t kInputChars = 60'000'000;

std::u16string ReadFixture(const char *name) {
    std::ifstream in(std::string(VENDREL_FIXTURES) + "/" + name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return FromUtf8(bytes);
}

// The entries in JSON form left out: a log of text entries only.
std::u16string TextEntriesOnly(std::u16string_view log) {
    std::u16string out;
    bool skipping = false;
    size_t pos = 0;
    while (pos < log.size()) {
        size_t end = log.find(u'\n', pos);
        end = end == std::u16string_view::npos ? log.size() : end + 1;
        const std::u16string_view line = log.substr(pos, end - pos);
        const bool header = line.find(u"  plan:") != std::u16string_view::npos;
        if (header)
            skipping = log.substr(end).starts_with(u"\t{");
        else if (!line.starts_with(u'\t'))
            skipping = false;
        if (!skipping)
            out += line;
        pos = end;
    }
    return out;
}

std::shared_ptr<const std::u16string> Repeated(std::u16string_view piece) {
    auto text = std::make_shared<std::u16string>();
    text->reserve(kInputChars + piece.size());
    while (text->size() < kInputChars)
        *text += piece;
    return text;
}

// Arg 0: the text entries of the PostgreSQL 15 and 18 logs; 1: all their entries, the
// JSON ones rendered into text.
void BM_ListAutoExplainLog60MB(benchmark::State &state) {
    std::u16string logs = ReadFixture("pg15_stderr.log") + ReadFixture("pg18_stderr.log");
    if (state.range(0) == 0)
        logs = TextEntriesOnly(logs);
    std::shared_ptr<const std::u16string> log = Repeated(logs);
    logs.clear();
    logs.shrink_to_fit();
    size_t plans = 0;
    size_t nodes = 0;
    for (auto _ : state) {
        const PlanInput input = ReadPlanInput(std::move(log));
        const std::vector<PlanListRow> rows = PlanListRows(input);
        plans = rows.size();
        for (const PlanListRow &row : rows)
            nodes += row.nodeCount;
    }
    state.counters["plans"] = static_cast<double>(plans);
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["peak_rss_MB"] = PeakRssMegabytes();
}
BENCHMARK(BM_ListAutoExplainLog60MB)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The real plans file of the big end-to-end test: the reader alone, then the parse alone.
std::shared_ptr<const std::u16string> RealPlans60MB() {
    return Repeated(ReadFixture("../real_plans/pg18_plans.txt"));
}

void BM_ReadTextPlans60MB(benchmark::State &state) {
    std::shared_ptr<const std::u16string> text = RealPlans60MB();
    size_t plans = 0;
    for (auto _ : state) {
        const PlanInput input = ReadPlanInput(text);
        plans = input.plans.size();
        benchmark::DoNotOptimize(input.text.get());
    }
    state.counters["plans"] = static_cast<double>(plans);
    state.counters["peak_rss_MB"] = PeakRssMegabytes();
}
BENCHMARK(BM_ReadTextPlans60MB)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ParseTextPlans60MB(benchmark::State &state) {
    std::shared_ptr<const std::u16string> text = RealPlans60MB();
    size_t nodes = 0;
    for (auto _ : state) {
        ParsedPlan plan;
        std::u16string error;
        ParsePlanText(text, plan, error);
        nodes = plan.nodes.size();
    }
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["peak_rss_MB"] = PeakRssMegabytes();
}
BENCHMARK(BM_ParseTextPlans60MB)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
