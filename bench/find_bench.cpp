// Find over big plans. The plan of the size of the largest real plan seen (a 60 MB file
// of 172,860 nodes): a text found nowhere, which reads every text of every node, and a
// text found in most nodes, which stops early in each. Then long search texts, 1,001 and
// 32,767 characters, over the plan whose one name is 10 MB of one letter (the worst case
// for a searcher that compares the whole text at every position) and over the 7.46 M
// nodes of the 64 MiB one-line-node file: through FindNodes, which reads every node, and
// through the finder the box uses, which passes nodes too short for the text by. Last,
// typing in the find box of a real main window: one keystroke, the search, the outlines
// and the repaint. Run each benchmark in a process of its own (--benchmark_filter=NAME):
// the peak_rss_MB counter is the process's peak.
#include "bench/big_input_plans.h"
#include "bench/peak_rss.h"
#include "bench/plan_generator.h"
#include "canvas/CPlanCanvasCtrl.h"
#include "mainwindow/CFindBox.h"
#include "mainwindow/COrvantaDlg.h"
#include "plan/plan_parser.h"
#include "platform/raw_text_carrier.h"
#include "tests/mainwindow/main_window_test_access.h"
#include "windowcore/plan_find.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>
#include <string>

namespace {

using namespace vendrel;

// As many nodes as the real plan (the generator's nodes are a little longer).
constexpr size_t kPlanChars = 70500ull * 1000;
constexpr size_t kTenMegabytes = 10'000'000;
// Just under the file limit, as a file could hold it.
constexpr size_t kOneLineNodesChars = 64ull * 1024 * 1024 - 64 * 1024;

enum PlanKind { kRealSize = 0, kTenMegabyteName = 1, kOneLineNodes = 2 };

std::u16string PlanText(PlanKind kind) {
    switch (kind) {
    case kTenMegabyteName:
        return GenerateLongNamePlan(kTenMegabytes);
    case kOneLineNodes:
        return GenerateOneLineNodes(kOneLineNodesChars);
    case kRealSize:
        break;
    }
    return GenerateLargePlan(kPlanChars);
}

ParsedPlan Parse(const std::u16string &text) {
    ParsedPlan parsed;
    std::u16string error;
    ParsePlanText(text, parsed, error);
    return parsed;
}

// One plan a process: each benchmark runs in a process of its own.
const ParsedPlan &Plan(PlanKind kind) {
    static const ParsedPlan plan = Parse(PlanText(kind));
    return plan;
}

void RunFind(benchmark::State &state, PlanKind kind, std::u16string_view text) {
    const ParsedPlan &plan = Plan(kind);
    size_t matches = 0;
    for (auto _ : state) {
        const std::vector<NodeIndex> found = FindNodes(plan, text);
        matches = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["nodes"] = static_cast<double>(plan.nodes.size());
    state.counters["matches"] = static_cast<double>(matches);
    state.counters["peak_rss_MB"] = PeakRssMegabytes();
}

void BM_FindNowhere(benchmark::State &state) {
    RunFind(state, kRealSize, u"no such text anywhere");
}
BENCHMARK(BM_FindNowhere)->Unit(benchmark::kMillisecond);

void BM_FindInMostNodes(benchmark::State &state) {
    RunFind(state, kRealSize, u"ACTUAL TIME");
}
BENCHMARK(BM_FindInMostNodes)->Unit(benchmark::kMillisecond);

void BM_FindFullWidth(benchmark::State &state) {
    RunFind(state, kRealSize, u"ｓｅｑ ｓｃａｎ");
}
BENCHMARK(BM_FindFullWidth)->Unit(benchmark::kMillisecond);

// The name's letter over and over, then one that is not in the plan: every position of
// the name matches all but the last unit.
std::u16string AlmostTheName(size_t length) {
    std::u16string text(length - 1, u'n');
    text += u'x';
    return text;
}

// Args: the plan (kTenMegabyteName or kOneLineNodes) and the search's length.
void BM_FindLongText(benchmark::State &state) {
    const auto kind = static_cast<PlanKind>(state.range(0));
    RunFind(state, kind, AlmostTheName(static_cast<size_t>(state.range(1))));
}
BENCHMARK(BM_FindLongText)
    ->ArgsProduct({{kTenMegabyteName, kOneLineNodes}, {1001, 32767}})
    ->Unit(benchmark::kMillisecond);

// What the box does once a plan comes: the plan made ready for finds.
void BM_MakePlanFinder(benchmark::State &state) {
    const auto kind = static_cast<PlanKind>(state.range(0));
    const auto plan = std::shared_ptr<const ParsedPlan>(std::shared_ptr<void>(), &Plan(kind));
    for (auto _ : state) {
        PlanFinder finder(plan);
        benchmark::DoNotOptimize(&finder);
    }
    state.counters["nodes"] = static_cast<double>(plan->nodes.size());
    state.counters["peak_rss_MB"] = PeakRssMegabytes();
}
BENCHMARK(BM_MakePlanFinder)->Arg(kRealSize)->Arg(kOneLineNodes)->Unit(benchmark::kMillisecond);

// The long searches as the box runs them, through the finder.
void BM_FinderLongText(benchmark::State &state) {
    const auto kind = static_cast<PlanKind>(state.range(0));
    const PlanFinder finder(
        std::shared_ptr<const ParsedPlan>(std::shared_ptr<void>(), &Plan(kind)));
    const std::u16string text = AlmostTheName(static_cast<size_t>(state.range(1)));
    size_t matches = 0;
    for (auto _ : state) {
        const std::vector<NodeIndex> found = finder.Find(text);
        matches = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["matches"] = static_cast<double>(matches);
    state.counters["peak_rss_MB"] = PeakRssMegabytes();
}
BENCHMARK(BM_FinderLongText)
    ->ArgsProduct({{kTenMegabyteName, kOneLineNodes}, {1001, 32767}})
    ->Unit(benchmark::kMillisecond);

void Press(QWidget *widget, Qt::Key key, const QString &text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// A keystroke in the box of a real main window that holds the plan, with the box, the
// status line and the canvas repainted. The box holds the search but its last unit; the
// keystroke is either that unit typed (a text that adds to the previous one) or, from
// the whole text, a Backspace (a text searched afresh).
// Args: the plan, the search's length, and 1 for the typed unit or 0 for the Backspace.
void BM_FindBoxKeystroke(benchmark::State &state) {
    const auto kind = static_cast<PlanKind>(state.range(0));
    const auto length = static_cast<size_t>(state.range(1));
    const bool typed = state.range(2) != 0;
    auto window = std::make_unique<COrvantaDlg>();
    window->show();
    window->resize(1200, 800 + window->ClientOrigin().y());
    MainWindowTestAccess::RawEdit(*window)->SetWindowText(PlanText(kind));
    window->LoadPlanFromRawText();
    window->OnFind();
    CFindBox &box = *MainWindowTestAccess::FindBox(*window);
    const QString whole = QString::fromStdU16String(AlmostTheName(length));
    const QString unit = whole.right(1);
    box.setText(typed ? whole.chopped(1) : whole);
    QApplication::processEvents();
    const auto repaint = [&window, &box] {
        box.repaint();
        MainWindowTestAccess::StatusText(*window)->repaint();
        MainWindowTestAccess::Canvas(*window)->repaint();
    };
    for (auto _ : state) {
        if (typed)
            Press(&box, Qt::Key_X, unit);
        else
            Press(&box, Qt::Key_Backspace);
        repaint();
        state.PauseTiming();
        if (typed)
            Press(&box, Qt::Key_Backspace);
        else
            Press(&box, Qt::Key_X, unit);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(window->Plan()->nodes.size());
    state.counters["box_chars"] = static_cast<double>(box.text().size());
    state.counters["peak_rss_MB"] = PeakRssMegabytes();
}
// The search's length 2 ("nx") is the costly short case on the one-line nodes: "n" is in
// every one of them.
BENCHMARK(BM_FindBoxKeystroke)
    ->ArgsProduct({{kTenMegabyteName, kOneLineNodes}, {2, 32767}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace
