// Big inputs in a real main window under the offscreen platform: a click on a node whose
// Filter line or name is 10 MB long, and the load of a 60 MB file of real PostgreSQL 18
// plans from the file to the first paint. Run each benchmark in a process of its own
// (--benchmark_filter=NAME): the peak_rss_MB counter is the process's peak.
#include "analysis/node_report.h"
#include "bench/big_input_plans.h"
#include "bench/peak_rss.h"
#include "bench/plan_generator.h"
#include "canvas/CPlanCanvasCtrl.h"
#include "mainwindow/COrvantaDlg.h"
#include "mainwindow/models/plan_tree_model.h"
#include "plan/plan_parser.h"
#include "platform/raw_text_carrier.h"
#include "tests/mainwindow/main_window_test_access.h"
#include "textpane/CReportEdit.h"
#include "windowcore/plan_file_reader.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>

namespace {

using namespace vendrel;

constexpr size_t kTenMegabytes = 10'000'000;
constexpr size_t kRealPlanBytes = 60'000'000;

std::unique_ptr<COrvantaDlg> ShownWindow() {
    auto window = std::make_unique<COrvantaDlg>();
    window->show();
    window->resize(1200, 800 + window->ClientOrigin().y());
    QApplication::processEvents();
    return window;
}

// Node 1 chosen in the tree (report, card highlight, every view repainted), then the root
// again outside the timing, so that every iteration is a change of selection.
void ClickNodeOne(benchmark::State &state, const std::u16string &text) {
    auto window = ShownWindow();
    MainWindowTestAccess::RawEdit(*window)->SetWindowText(text);
    window->LoadPlanFromRawText();
    QApplication::processEvents();
    size_t reportChars = 0;
    for (auto _ : state) {
        MainWindowTestAccess::Tree(*window)->setCurrentIndex(
            MainWindowTestAccess::TreeModel(*window)->IndexOfNode(1));
        MainWindowTestAccess::Tree(*window)->viewport()->repaint();
        MainWindowTestAccess::Canvas(*window)->repaint();
        MainWindowTestAccess::DetailEdit(*window)->viewport()->repaint();
        state.PauseTiming();
        reportChars = MainWindowTestAccess::DetailEdit(*window)->GetWindowText().size();
        MainWindowTestAccess::Tree(*window)->setCurrentIndex(
            MainWindowTestAccess::TreeModel(*window)->IndexOfNode(0));
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["report_chars"] = static_cast<double>(reportChars);
    state.counters["peak_rss_MB"] = PeakRssMegabytes();
}

void BM_ClickTenMegabyteFilterNode(benchmark::State &state) {
    ClickNodeOne(state, GenerateLongFilterPlan(kTenMegabytes));
}
BENCHMARK(BM_ClickTenMegabyteFilterNode)->Unit(benchmark::kMillisecond);

void BM_ClickTenMegabyteNameNode(benchmark::State &state) {
    ClickNodeOne(state, GenerateLongNamePlan(kTenMegabytes));
}
BENCHMARK(BM_ClickTenMegabyteNameNode)->Unit(benchmark::kMillisecond);

// The report text alone, for comparison with the clicks: what the window adds to it.
void BM_ReportTextTenMegabyteFilterNode(benchmark::State &state) {
    ParsedPlan plan;
    std::u16string error;
    ParsePlanText(GenerateLongFilterPlan(kTenMegabytes), plan, error);
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildNodeReport(plan, 1));
}
BENCHMARK(BM_ReportTextTenMegabyteFilterNode)->Unit(benchmark::kMillisecond);

// The report pane alone: a report with a 10 MB line set and painted, then the caret moved
// to the far end of that line and painted there (the first measuring of the line).
void BM_ReportPaneTenMegabyteLine(benchmark::State &state) {
    CReportEdit pane;
    pane.resize(700, 174);
    pane.show();
    QApplication::processEvents();
    const std::u16string report =
        u"Seq Scan on orders\r\n  Filter: " + std::u16string(kTenMegabytes, u'7') + u"\r\n";
    for (auto _ : state) {
        state.PauseTiming();
        std::u16string text = report;
        pane.SetWindowText(u"");
        state.ResumeTiming();
        pane.SetWindowText(std::move(text));
        pane.viewport()->repaint();
        if (state.range(0)) {
            pane.SetCaretPos({1, kTenMegabytes + 10});
            pane.viewport()->repaint();
        }
    }
}
BENCHMARK(BM_ReportPaneTenMegabyteLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The fixture's real plans repeated to 60 MB, written as a UTF-8 file.
QString WriteRealPlanFile(const QTemporaryDir &dir) {
    QFile fixture(QStringLiteral(VENDREL_FIXTURES "/real_plans/pg18_plans.txt"));
    if (!fixture.open(QIODevice::ReadOnly))
        return {};
    const QByteArray plans = fixture.readAll();
    QByteArray big;
    big.reserve(static_cast<qsizetype>(kRealPlanBytes) + plans.size());
    while (static_cast<size_t>(big.size()) < kRealPlanBytes)
        big += plans;
    const QString path = dir.filePath(QStringLiteral("real-plans-60MB.txt"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(big) != big.size())
        return {};
    return path;
}

// The text written as a UTF-8 file named `name` in dir; an empty path when it cannot be.
QString WriteUtf8File(const QTemporaryDir &dir, const QString &name, const std::u16string &text) {
    const QByteArray bytes = QString::fromStdU16String(text).toUtf8();
    const QString path = dir.filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return {};
    return path;
}

// 64 MiB of one-line nodes (about 7.4 million). One line fewer than 64 MiB: the file limit
// is inclusive of 64 MiB, not beyond.
QString WriteOneLineNodesFile(const QTemporaryDir &dir) {
    return WriteUtf8File(dir, QStringLiteral("one-line-nodes-64MiB.txt"),
                         GenerateOneLineNodes((size_t{64} << 20) - 9));
}

// 64 MiB of one root and its one-line children (about 6.7 million).
QString WriteOneLineChildrenFile(const QTemporaryDir &dir) {
    return WriteUtf8File(dir, QStringLiteral("one-line-children-64MiB.txt"),
                         GenerateOneLineChildren((size_t{64} << 20) - 10));
}

// Open as the Open command does it: the file read and decoded into the carrier, the load,
// the first paint; state.range(0) loads in a row (the peak must not grow with them).
void OpenFile(benchmark::State &state, const QString &path) {
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the file");
        return;
    }
    auto window = ShownWindow();
    for (auto _ : state) {
        for (int64_t load = 0; load < state.range(0); ++load) {
            window->OpenPlanFile(path);
            QApplication::processEvents(); // the first paint
        }
    }
    state.counters["nodes"] = static_cast<double>(window->Plan()->nodes.size());
    state.counters["peak_rss_MB"] = PeakRssMegabytes();
}

void BM_OpenRealPlans60MB(benchmark::State &state) {
    QTemporaryDir dir;
    OpenFile(state, WriteRealPlanFile(dir));
}
BENCHMARK(BM_OpenRealPlans60MB)->Arg(1)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);

// The 60 MB file opened, then the canvas's colouring switched as the 表示 menu switches
// it: the metric's heat for every node of the shown plan and the canvas's repaint, each
// iteration between two metrics that both need the node figures.
void BM_SwitchHeatMetricRealPlans60MB(benchmark::State &state) {
    QTemporaryDir dir;
    const QString path = WriteRealPlanFile(dir);
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the file");
        return;
    }
    auto window = ShownWindow();
    window->OpenPlanFile(path);
    QApplication::processEvents();
    CPlanCanvasCtrl *canvas = MainWindowTestAccess::Canvas(*window);
    bool rows = false;
    for (auto _ : state) {
        rows = !rows;
        canvas->SetHeatMetric(rows ? HeatMetric::Rows : HeatMetric::ExclusiveTime);
        canvas->repaint();
    }
    state.counters["nodes"] = static_cast<double>(canvas->Plan().nodes.size());
}
BENCHMARK(BM_SwitchHeatMetricRealPlans60MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// The 60 MB file opened, then the paste dialog opened on it, painted and confirmed with
// OK, as a user corrects a loaded plan: the text goes into the dialog and back into a load.
void BM_PasteRealPlans60MB(benchmark::State &state) {
    QTemporaryDir dir;
    const QString path = WriteRealPlanFile(dir);
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the file");
        return;
    }
    auto window = ShownWindow();
    window->OpenPlanFile(path);
    QApplication::processEvents();
    for (auto _ : state) {
        QTimer::singleShot(0, window.get(), [] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->repaint();
            dialog->accept(); // what OK does
        });
        window->OnParse();
        QApplication::processEvents(); // the first paint
    }
    state.counters["nodes"] = static_cast<double>(window->Plan()->nodes.size());
    state.counters["peak_rss_MB"] = PeakRssMegabytes();
}
BENCHMARK(BM_PasteRealPlans60MB)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpenOneLineNodes64MiB(benchmark::State &state) {
    QTemporaryDir dir;
    OpenFile(state, WriteOneLineNodesFile(dir));
}
// Arg(2): the second load holds the first plan while it reads the new one, the most memory
// a load of this file ever needs.
BENCHMARK(BM_OpenOneLineNodes64MiB)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

// Every node in the tree view.
void BM_OpenOneLineChildren64MiB(benchmark::State &state) {
    QTemporaryDir dir;
    OpenFile(state, WriteOneLineChildrenFile(dir));
}
BENCHMARK(BM_OpenOneLineChildren64MiB)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
