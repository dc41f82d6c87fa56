// LoadPlanFromRawText on the largest plan a file may hold (64 MiB of text), in a real main
// window under the offscreen platform: parse, tree, canvas, assessment, status and the
// first paint. Then what the user does next on that plan: scrolling the canvas, clicking
// a tree item, clicking a card, scrolling the tree.
#include "bench/plan_generator.h"
#include "canvas/CPlanCanvasCtrl.h"
#include "canvas/canvas_select_event.h"
#include "mainwindow/COrvantaDlg.h"
#include "mainwindow/plan_tree_model.h"
#include "mainwindow/scroll_model.h"
#include "platform/raw_text_carrier.h"

#include <QApplication>
#include <QScrollBar>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <memory>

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
        g_window->m_rawEdit->SetWindowText(GenerateLargePlan(kPlanChars));
        QApplication::processEvents();
    }
    return *g_window;
}

void EnsureLoaded(COrvantaDlg &window) {
    if (window.m_plan.nodes.empty())
        window.LoadPlanFromRawText();
}

void BM_LoadPlanFromRawText64MiB(benchmark::State &state) {
    COrvantaDlg &window = Window();
    for (auto _ : state) {
        window.LoadPlanFromRawText();
        QApplication::processEvents(); // the first paint of the loaded window
    }
    state.counters["nodes"] = static_cast<double>(window.m_plan.nodes.size());
    state.counters["chars"] = static_cast<double>(window.m_rawEdit->GetWindowText().size());
}
BENCHMARK(BM_LoadPlanFromRawText64MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

// The tree alone: its items for every node, fully expanded, with the column fitted.
void BM_AddTreeItems64MiB(benchmark::State &state) {
    COrvantaDlg &window = Window();
    EnsureLoaded(window);
    for (auto _ : state) {
        window.AddTreeItems(window.m_plan.rootIndex);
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
        window.m_canvas->repaint();
        if (window.m_vScrollBar->value() == window.m_vScrollBar->maximum())
            window.m_vScrollBar->setSliderPosition(0);
        down = !down;
    }
}
BENCHMARK(BM_ScrollCanvasAfterLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A tree item chosen by the user: report, card highlight, and both views repainted.
void BM_TreeChoiceAfterLoad(benchmark::State &state) {
    COrvantaDlg &window = Window();
    EnsureLoaded(window);
    const auto count = static_cast<NodeIndex>(window.m_plan.nodes.size());
    NodeIndex next = 1;
    for (auto _ : state) {
        window.m_tree->setCurrentIndex(window.m_treeModel->IndexOfNode(next));
        window.m_tree->viewport()->repaint();
        window.m_canvas->repaint();
        next = (next + 7919) % count;
    }
}
BENCHMARK(BM_TreeChoiceAfterLoad)->Unit(benchmark::kMicrosecond);

// A card reported by the canvas: report, tree selection revealed, both views repainted.
void BM_CardChoiceAfterLoad(benchmark::State &state) {
    COrvantaDlg &window = Window();
    EnsureLoaded(window);
    const auto count = static_cast<NodeIndex>(window.m_plan.nodes.size());
    NodeIndex next = 1;
    for (auto _ : state) {
        CCanvasSelectEvent select(next);
        QApplication::sendEvent(&window, &select);
        window.m_tree->viewport()->repaint();
        window.m_canvas->repaint();
        next = (next + 7919) % count;
    }
}
BENCHMARK(BM_CardChoiceAfterLoad)->Unit(benchmark::kMicrosecond);

// A page of the tree scrolled and repainted.
void BM_TreeScrollAfterLoad(benchmark::State &state) {
    COrvantaDlg &window = Window();
    EnsureLoaded(window);
    QScrollBar *bar = window.m_tree->verticalScrollBar();
    for (auto _ : state) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        if (bar->value() == bar->maximum())
            bar->setValue(0);
        window.m_tree->viewport()->repaint();
    }
}
BENCHMARK(BM_TreeScrollAfterLoad)->Unit(benchmark::kMicrosecond);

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
