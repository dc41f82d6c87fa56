// A 58 MB EXPLAIN (ANALYZE, VERBOSE, FORMAT JSON) plan of 60,001 nodes, indented
// as psql -At prints it: recognised, rendered into PostgreSQL's text format and parsed,
// as a load does before its first paint. Run each benchmark in a process of its own
// (--benchmark_filter=NAME): the peak_rss_MB counter is the process's peak, the input's
// UTF-16 copy included, as the window holds it.
#include "bench/explain_json_generator.h"
#include "bench/peak_rss.h"
#include "formats/structured_plans.h"
#include "plan/plan_parser.h"
#include "plan/text_util.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace {

using namespace vendrel;

constexpr int kSubtrees = 3000;

// The file read as the window reads it: bytes, then UTF-16, the bytes released.
std::shared_ptr<const std::u16string> ReadUtf16(const std::string &path) {
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.resize(std::filesystem::file_size(path));
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    return std::make_shared<const std::u16string>(FromUtf8(bytes));
}

void BM_JsonPlanToParsedPlan(benchmark::State &state) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("vendrel-structured-bench-" + std::to_string(getpid()) + ".json"))
                                 .string();
    const size_t fileBytes = WriteExplainJsonPlan(path, kSubtrees);
    if (fileBytes == 0) {
        state.SkipWithError("cannot write the plan file");
        return;
    }
    std::shared_ptr<const std::u16string> input = ReadUtf16(path);
    std::filesystem::remove(path);
    size_t nodes = 0;
    for (auto _ : state) {
        const std::optional<PlanForm> form = DetectStructuredForm(*input);
        std::vector<RenderedPlan> plans;
        std::u16string error;
        if (!form || !RenderStructuredPlans(*input, *form, plans, error) || plans.size() != 1) {
            state.SkipWithError("the plan does not render");
            return;
        }
        ParsedPlan plan;
        if (!ParsePlanText(std::make_shared<const std::u16string>(std::move(plans[0].text)), plan,
                           error)) {
            state.SkipWithError("the rendered text does not parse");
            return;
        }
        nodes = plan.nodes.size();
        benchmark::DoNotOptimize(plan);
    }
    state.counters["file_MB"] = static_cast<double>(fileBytes) / 1e6;
    state.counters["nodes"] = static_cast<double>(nodes);
    state.counters["peak_rss_MB"] = PeakRssMegabytes();
    state.counters["rss_per_file_size"] = PeakRssMegabytes() * 1024.0 * 1024.0 / fileBytes;
}
BENCHMARK(BM_JsonPlanToParsedPlan)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
