// LoadPlanFromRawText on the largest plan a file may hold (64 MiB of text), in a real main
// window under the offscreen platform: parse, tree, canvas, assessment, status and the
// first paint. Then what the user does next on that plan: scrolling the canvas, clicking
// a tree item, clicking a card, scrolling the tree. And the loads of the biggest trees a
// 64 MiB text can hold, each in a process of its own (--benchmark_filter=NAME): the
// peak_rss_MB counter is the process's peak.
#include "bench/peak_rss.h"
#include "bench/plan_generator.h"
#include "canvas/CPlanCanvasCtrl.h"
#include "canvas/canvas_select_event.h"
#include "mainwindow/COrvantaDlg.h"
#include "mainwindow/models/plan_tree_model.h"
#include "platform/raw_text_carrier.h"
#include "tests/mainwindow/main_window_test_access.h"
#include "windowcore/scroll_model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using namespace vendrel;

// Just under the file limit, so that the same text could have come from a file.
constexpr size_t kPlanChars = 64ull * 1024 * 1024 - 64 * 1024;

// Made on first use and destroyed before the application object.
std::unique_ptr<COrvantaDlg> g_window;

COrvantaDlg &Window() {
    if (!g_window) {
        g_window = std::make_unique<COrvantaDlg>();
        g_window->show();
        g_window->resize(1200, 800 + g_window->ClientOrigin().y());
        MainWindowTestAccess::RawEdit(*g_window)->SetWindowText(GenerateLargePlan(kPlanChars));
        QApplication::processEvents();
    }
    return *g_window;
}

void EnsureLoaded(COrvantaDlg &window) {
    if (MainWindowTestAccess::Canvas(window)->Plan().nodes.empty())
        window.LoadPlanFromRawText();
}

NodeIndex LoadedNodes(const COrvantaDlg &window) {
    return static_cast<NodeIndex>(MainWindowTestAccess::Canvas(window)->Plan().nodes.size());
}

void BM_LoadPlanFromRawText64MiB(benchmark::State &state) {
    COrvantaDlg &window = Window();
    for (auto _ : state) {
        window.LoadPlanFromRawText();
        QApplication::processEvents(); // the first paint of the loaded window
    }
    state.counters["nodes"] = LoadedNodes(window);
    state.counters["chars"] =
        static_cast<double>(MainWindowTestAccess::RawEdit(window)->GetWindowText().size());
}
BENCHMARK(BM_LoadPlanFromRawText64MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

// The tree alone: its items for every node, fully expanded, with the column fitted.
void BM_AddTreeItems64MiB(benchmark::State &state) {
    COrvantaDlg &window = Window();
    EnsureLoaded(window);
    for (auto _ : state) {
        window.AddTreeItems(MainWindowTestAccess::Canvas(window)->Plan().rootIndex);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_AddTreeItems64MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

// One arrow or page step on the canvas's vertical bar, with the canvas repainted.
void BM_ScrollCanvasAfterLoad(benchmark::State &state) {
    COrvantaDlg &window = Window();
    EnsureLoaded(window);
    bool down = true;
    for (auto _ : state) {
        window.ScrollCanvas(false, state.range(0) ? SB_PAGEDOWN : SB_LINEDOWN);
        window.ScrollCanvas(true, down ? SB_PAGERIGHT : SB_PAGELEFT);
        MainWindowTestAccess::Canvas(window)->repaint();
        if (MainWindowTestAccess::VScrollBar(window)->value() ==
            MainWindowTestAccess::VScrollBar(window)->maximum())
            MainWindowTestAccess::VScrollBar(window)->setSliderPosition(0);
        down = !down;
    }
}
BENCHMARK(BM_ScrollCanvasAfterLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A tree item chosen by the user: report, card highlight, and both views repainted.
void BM_TreeChoiceAfterLoad(benchmark::State &state) {
    COrvantaDlg &window = Window();
    EnsureLoaded(window);
    const NodeIndex count = LoadedNodes(window);
    NodeIndex next = 1;
    for (auto _ : state) {
        MainWindowTestAccess::Tree(window)->setCurrentIndex(
            MainWindowTestAccess::TreeModel(window)->IndexOfNode(next));
        MainWindowTestAccess::Tree(window)->viewport()->repaint();
        MainWindowTestAccess::Canvas(window)->repaint();
        next = (next + 7919) % count;
    }
}
BENCHMARK(BM_TreeChoiceAfterLoad)->Unit(benchmark::kMicrosecond);

// A card reported by the canvas: report, tree selection revealed, both views repainted.
void BM_CardChoiceAfterLoad(benchmark::State &state) {
    COrvantaDlg &window = Window();
    EnsureLoaded(window);
    const NodeIndex count = LoadedNodes(window);
    NodeIndex next = 1;
    for (auto _ : state) {
        CCanvasSelectEvent select(next);
        QApplication::sendEvent(&window, &select);
        MainWindowTestAccess::Tree(window)->viewport()->repaint();
        MainWindowTestAccess::Canvas(window)->repaint();
        next = (next + 7919) % count;
    }
}
BENCHMARK(BM_CardChoiceAfterLoad)->Unit(benchmark::kMicrosecond);

// A page of the tree scrolled and repainted.
void BM_TreeScrollAfterLoad(benchmark::State &state) {
    COrvantaDlg &window = Window();
    EnsureLoaded(window);
    QScrollBar *bar = MainWindowTestAccess::Tree(window)->verticalScrollBar();
    for (auto _ : state) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        if (bar->value() == bar->maximum())
            bar->setValue(0);
        MainWindowTestAccess::Tree(window)->viewport()->repaint();
    }
}
BENCHMARK(BM_TreeScrollAfterLoad)->Unit(benchmark::kMicrosecond);

// The shapes of the biggest trees: one root over about 6.7 million scans (the most rows
// at one level); a root over about 3.2 million branches of one scan each (the most items
// with children); about 7.46 million top-level one-line nodes (the most nodes; only the
// last is in the tree).
std::u16string BigTreeText(int64_t shape) {
    constexpr size_t kChars = (size_t{64} << 20) - 64;
    if (shape == 2)
        return GenerateOneLineNodes(kChars - 9);
    const std::u16string_view branch = shape == 0 ? std::u16string_view(u" n(cost=)\n")
                                                  : std::u16string_view(u" n(cost=)\n  n(cost=)\n");
    std::u16string text = u"n(cost=)\n";
    text.reserve(kChars);
    while (text.size() + branch.size() <= kChars)
        text += branch;
    return text;
}

// state.range(0): the shape; state.range(1): loads in a row, each after the first
// replacing a tree as big as its own. The longest_stall_ms counter is the longest time in
// which the load let no event through, so that no window (the progress window included)
// could repaint.
void BM_LoadBigTree(benchmark::State &state) {
    const std::u16string text = BigTreeText(state.range(0));
    auto window = std::make_unique<COrvantaDlg>();
    window->show();
    window->resize(1200, 800 + window->ClientOrigin().y());
    QApplication::processEvents();
    QElapsedTimer sinceEvents;
    qint64 longestStall = 0;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout,
                     [&] { longestStall = std::max(longestStall, sinceEvents.restart()); });
    for (auto _ : state) {
        for (int64_t load = 0; load < state.range(1); ++load) {
            state.PauseTiming();
            MainWindowTestAccess::RawEdit(*window)->SetWindowText(text);
            probe.stop();
            state.ResumeTiming();
            sinceEvents.start();
            probe.start();
            window->LoadPlanFromRawText();
            QApplication::processEvents(); // the first paint
        }
    }
    probe.stop();
    state.counters["nodes"] = LoadedNodes(*window);
    state.counters["longest_stall_ms"] = static_cast<double>(longestStall);
    state.counters["peak_rss_MB"] = PeakRssMegabytes();
}
BENCHMARK(BM_LoadBigTree)
    ->ArgsProduct({{0, 1, 2}, {1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_window.reset();
    return 0;
}
