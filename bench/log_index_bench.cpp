// Server logs of 1 GiB: indexing one, `vendrel --list` and `vendrel --queries` over it as a
// whole process (output to /dev/null), and --list over its gzip copy. The logs are written once
// into a temporary folder before the benchmarks run (the fixture entries again and again, with
// other timestamps, processes and durations) and removed after them. Each benchmark runs
// once; peak RSS is reported beside the time (for the whole-process runs, the child's).
#include "bench/large_log_generator.h"
#include "bench/peak_rss.h"
#include "logs/log_entry_reader.h"
#include "logs/log_index.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr uint64_t kLogBytes = 1ull << 30;

class LargeLogs {
public:
    LargeLogs() {
        std::string pattern = std::filesystem::temp_directory_path() / "vendrel-log-bench-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_dir = pattern;
        const std::string fixtures = VENDREL_LOG_FIXTURES;
        m_ok = vendrel::WriteLargeStderrLog(Plain(), kLogBytes,
                                            {fixtures + "/captures/pg15_prefix_m/server.log",
                                             fixtures + "/captures/pg18_prefix_m/server.log",
                                             fixtures + "/pg15_stderr.log"},
                                            m_entries) &&
               vendrel::WriteGzipCopy(Plain(), Compressed());
    }
    ~LargeLogs() {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    bool Ok() const { return m_ok; }
    size_t Entries() const { return m_entries; }
    std::string Plain() const { return m_dir + "/postgresql.log"; }
    std::string Compressed() const { return m_dir + "/postgresql.log.gz"; }

private:
    std::string m_dir;
    bool m_ok = false;
    size_t m_entries = 0;
};

const LargeLogs &Logs() {
    static const LargeLogs logs;
    return logs;
}

double FileMegabytes(const std::string &path) {
    return static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}

// First, while this process is still small: a child started by posix_spawn reports the
// larger of its own peak and this process's peak at the start.
void RunWholeProcess(benchmark::State &state, const char *commandName, const std::string &path) {
    if (!Logs().Ok()) {
        state.SkipWithError("cannot write the log");
        return;
    }
    double peakMegabytes = 0;
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        std::string binary = VENDREL_BINARY;
        std::string command = commandName;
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
            state.SkipWithError("vendrel failed");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
    state.counters["file_MB"] = FileMegabytes(path);
    state.counters["entries"] = static_cast<double>(Logs().Entries());
    state.counters["peak_rss_MB"] = peakMegabytes;
}

void BM_ListLog1GiBWholeProcess(benchmark::State &state) {
    RunWholeProcess(state, "--list", Logs().Plain());
}
BENCHMARK(BM_ListLog1GiBWholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

void BM_ListGzipLog1GiBWholeProcess(benchmark::State &state) {
    RunWholeProcess(state, "--list", Logs().Compressed());
}
BENCHMARK(BM_ListGzipLog1GiBWholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

// The entries grouped by query: every statement hashed, each distinct one fingerprinted.
void BM_QueriesLog1GiBWholeProcess(benchmark::State &state) {
    RunWholeProcess(state, "--queries", Logs().Plain());
}
BENCHMARK(BM_QueriesLog1GiBWholeProcess)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

void IndexLog(benchmark::State &state, const std::string &path) {
    if (!Logs().Ok()) {
        state.SkipWithError("cannot write the log");
        return;
    }
    size_t entries = 0;
    for (auto _ : state) {
        vendrel::LogIndex index;
        vendrel::LogIndexFailure failure;
        if (!vendrel::BuildLogIndex({path}, index, failure)) {
            state.SkipWithError("the log could not be indexed");
            return;
        }
        entries = index.Entries().size();
        benchmark::DoNotOptimize(index);
    }
    state.counters["file_MB"] = FileMegabytes(path);
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["peak_rss_MB"] = vendrel::PeakRssMegabytes();
}

void BM_IndexLog1GiB(benchmark::State &state) {
    IndexLog(state, Logs().Plain());
}
BENCHMARK(BM_IndexLog1GiB)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_IndexGzipLog1GiB(benchmark::State &state) {
    IndexLog(state, Logs().Compressed());
}
BENCHMARK(BM_IndexGzipLog1GiB)->Unit(benchmark::kMillisecond)->Iterations(1);

// The last entry read back from the gzip copy: from the access point before it.
void BM_ReadLastEntryOfGzipLog(benchmark::State &state) {
    vendrel::LogIndex index;
    vendrel::LogIndexFailure failure;
    if (!Logs().Ok() || !vendrel::BuildLogIndex({Logs().Compressed()}, index, failure) ||
        index.Entries().empty()) {
        state.SkipWithError("the log could not be indexed");
        return;
    }
    for (auto _ : state) {
        vendrel::PlanInput input;
        std::u16string error;
        if (!vendrel::ReadLogEntry(index, index.Entries().back(), input, error)) {
            state.SkipWithError("the entry could not be read");
            return;
        }
        benchmark::DoNotOptimize(input);
    }
}
BENCHMARK(BM_ReadLastEntryOfGzipLog)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
