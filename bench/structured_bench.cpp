// A 58 MB EXPLAIN (ANALYZE, VERBOSE, FORMAT JSON) plan of 60,001 nodes, indented as psql
// -At prints it. The ways a user meets it, each in a process of its own
// (--benchmark_filter=NAME):
//   BM_JsonPlanBytesToParsedPlan  what a load does before the views: the file's bytes read
//                                 as the window reads them, rendered into PostgreSQL's text format,
//                                 parsed; peak_rss_MB is this process's peak.
//   BM_ToTextWholeProcess         `vendrel --to-text FILE > OUT` as a whole process, start to
//                                 exit; peak_rss_MB is that process's peak.
//   BM_ToTextSortedKeysWholeProcess  the same with every object's keys sorted by name, as
//                                 jq -S writes them: each node is written when it closes.
#include "bench/explain_json_generator.h"
#include "bench/peak_rss.h"
#include "formats/plan_input.h"
#include "plan/plan_parser.h"
#include "plan/text_util.h"
#include "platform/file_access.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using namespace vendrel;

constexpr int kSubtrees = 3000;

std::string TempPath(const char *name) {
    return (std::filesystem::temp_directory_path() /
            ("vendrel-structured-bench-" + std::to_string(getpid()) + name))
        .string();
}

// The plan file, written once per process.
const std::string &PlanFile(size_t &bytes) {
    static size_t size = 0;
    static const std::string path = [] {
        const std::string p = TempPath(".json");
        size = WriteExplainJsonPlan(p, kSubtrees);
        // The file is on disk before any measurement, as a user's file is: its writing-back
        // must not run beside what is measured.
        ::sync();
        return p;
    }();
    bytes = size;
    return path;
}

// The same plan with every object's keys sorted by name (numbers lose their trailing
// zeros on the way, which changes no work).
const std::string &SortedPlanFile(size_t &bytes) {
    static size_t size = 0;
    static const std::string path = [] {
        size_t serverOrderBytes = 0;
        const std::string &serverOrder = PlanFile(serverOrderBytes);
        const std::string p = TempPath(".sorted.json");
        // In a process of its own: the measured child inherits this process's peak memory
        // through exec, and the document tree takes several hundred MB.
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::ifstream in(serverOrder, std::ios::binary);
            const nlohmann::json document = nlohmann::json::parse(in, nullptr, false);
            std::ofstream out(p, std::ios::binary);
            out << document.dump(2) << '\n';
            ::_exit(document.is_discarded() || !out ? 1 : 0);
        }
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            return p;
        size = std::filesystem::file_size(p);
        ::sync();
        return p;
    }();
    bytes = size;
    return path;
}

// By name: the paths the functions above keep may be gone by the time this runs.
struct RemoveAtExit {
    ~RemoveAtExit() {
        for (const char *name : {".json", ".sorted.json", ".txt"})
            std::filesystem::remove(TempPath(name));
    }
} g_removeAtExit;

void BM_JsonPlanBytesToParsedPlan(benchmark::State &state) {
    size_t fileBytes = 0;
    const std::string &path = PlanFile(fileBytes);
    if (fileBytes == 0) {
        state.SkipWithError("cannot write the plan file");
        return;
    }
    size_t nodes = 0;
    for (auto _ : state) {
        std::string bytes;
        if (ReadWholeFile(FromUtf8(path), fileBytes, bytes, kStructuredReadAhead) !=
            FileReadStatus::Ok) {
            state.SkipWithError("cannot read the plan file");
            return;
        }
        const std::optional<PlanForm> form = StructuredInputFormOfUtf8(bytes);
        if (!form) {
            state.SkipWithError("the plan is not recognised");
            return;
        }
        const PlanInput input = ReadStructuredPlanInput(bytes, bytes.capacity(), *form);
        std::string().swap(bytes);
        ParsedPlan plan;
        std::u16string error;
        if (!input.error.empty() || !ParsePlanText(input.text, plan, error)) {
            state.SkipWithError("the plan does not render and parse");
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
BENCHMARK(BM_JsonPlanBytesToParsedPlan)->Unit(benchmark::kMillisecond)->Iterations(1);

void ToTextWholeProcess(benchmark::State &state, const std::string &path, size_t fileBytes) {
    if (fileBytes == 0) {
        state.SkipWithError("cannot write the plan file");
        return;
    }
    const std::string out = TempPath(".txt");
    double peakMegabytes = 0;
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string binary = VENDREL_BINARY;
        std::string command = "--to-text";
        std::string file = path;
        char *argv[] = {binary.data(), command.data(), file.data(), nullptr};
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        rusage usage{};
        if (spawned != 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("vendrel --to-text failed");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
    state.counters["file_MB"] = static_cast<double>(fileBytes) / 1e6;
    state.counters["text_MB"] = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
    state.counters["peak_rss_MB"] = peakMegabytes;
}
void BM_ToTextWholeProcess(benchmark::State &state) {
    size_t fileBytes = 0;
    const std::string &path = PlanFile(fileBytes);
    ToTextWholeProcess(state, path, fileBytes);
}
BENCHMARK(BM_ToTextWholeProcess)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_ToTextSortedKeysWholeProcess(benchmark::State &state) {
    size_t fileBytes = 0;
    const std::string &path = SortedPlanFile(fileBytes);
    ToTextWholeProcess(state, path, fileBytes);
}
BENCHMARK(BM_ToTextSortedKeysWholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

} // namespace

BENCHMARK_MAIN();
