// The 58 MB EXPLAIN (ANALYZE, VERBOSE, FORMAT JSON) plan of 60,001 nodes opened in a real
// main window under the offscreen platform, as 開く opens it: the file read and decoded,
// recognised, rendered, parsed, every view filled and the first paint. One run in a
// process of its own: peak_rss_MB is the process's peak, the window's included.
#include "bench/explain_json_generator.h"
#include "bench/peak_rss.h"
#include "mainwindow/COrvantaDlg.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace vendrel;

constexpr int kSubtrees = 3000;

void BM_OpenJsonPlanFile58MB(benchmark::State &state) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("vendrel-open-bench-" + std::to_string(getpid()) + ".json"))
                                 .string();
    const size_t fileBytes = WriteExplainJsonPlan(path, kSubtrees);
    // On disk first, as a user's file is: its writing-back must not run beside the open.
    ::sync();
    if (fileBytes == 0) {
        state.SkipWithError("cannot write the plan file");
        return;
    }
    COrvantaDlg window;
    window.show();
    window.resize(1200, 800 + window.ClientOrigin().y());
    QApplication::processEvents();
    for (auto _ : state) {
        window.OpenPlanFile(QString::fromStdString(path));
        QApplication::processEvents(); // the first paint
    }
    std::filesystem::remove(path);
    state.counters["file_MB"] = static_cast<double>(fileBytes) / 1e6;
    state.counters["nodes"] = static_cast<double>(window.Plan()->nodes.size());
    state.counters["peak_rss_MB"] = PeakRssMegabytes();
    state.counters["rss_per_file_size"] = PeakRssMegabytes() * 1024.0 * 1024.0 / fileBytes;
}
BENCHMARK(BM_OpenJsonPlanFile58MB)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
