// A 1 GiB server log opened in the window as the Open dialog opens it: from the choice of
// the file until the log list is shown with every entry and the last entry's plan is in
// every view, in a fresh process, with the peak RSS beside the time. The log (the fixture
// entries again and again, with other timestamps, processes and durations) is written into
// a temporary folder first, outside the timing, and removed afterwards.
#include "bench/large_log_generator.h"
#include "bench/peak_rss.h"
#include "loglist/CLogListWnd.h"
#include "loglist/log_index_loader.h"
#include "mainwindow/COrvantaDlg.h"
#include "tests/mainwindow/main_window_test_access.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace vendrel;

void BM_OpenLog1GiBInTheWindow(benchmark::State &state) {
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("postgresql.log")).toStdString();
    const std::string fixtures = VENDREL_LOG_FIXTURES;
    size_t entries = 0;
    if (!dir.isValid() || !WriteLargeStderrLog(path, 1ull << 30,
                                               {fixtures + "/captures/pg15_prefix_m/server.log",
                                                fixtures + "/captures/pg18_prefix_m/server.log",
                                                fixtures + "/pg15_stderr.log"},
                                               entries)) {
        state.SkipWithError("cannot write the log");
        return;
    }
    COrvantaDlg window;
    window.show();
    window.resize(1200, 800 + window.ClientOrigin().y());
    QApplication::processEvents();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        window.OpenPlanFile(QString::fromStdString(path));
        LogIndexLoader *loader = MainWindowTestAccess::LogLoader(window);
        if (loader && loader->Running()) {
            QEventLoop waiting;
            QObject::connect(loader, &LogIndexLoader::Finished, &waiting, &QEventLoop::quit);
            waiting.exec();
        }
        QApplication::processEvents(); // the list's and the views' first paint
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const CLogListWnd *list = MainWindowTestAccess::LogList(window);
    if (!list || !list->isVisible())
        state.SkipWithError("no log list");
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["nodes_shown"] = static_cast<double>(window.Plan()->nodes.size());
    state.counters["peak_rss_MB"] = PeakRssMegabytes();
}
BENCHMARK(BM_OpenLog1GiBInTheWindow)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace
