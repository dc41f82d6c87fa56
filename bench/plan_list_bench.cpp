// Inputs of many plans loaded into a real main window under the offscreen platform: the
// reader, the parse of the whole input, every view, the plan list's rows and its window,
// and the first paint. One run each, in a process of its own (--benchmark_filter=NAME):
// peak_rss_MB is the process's peak. Beside them the list's rows alone, from the whole
// parse and, for comparison, from a parse of each plan on its own.
#include "bench/peak_rss.h"
#include "formats/plan_input.h"
#include "formats/plan_list.h"
#include "mainwindow/COrvantaDlg.h"
#include "plan/plan_parser.h"
#include "plan/text_util.h"
#include "planlist/CPlanListWnd.h"
#include "planlist/plan_list_model.h"
#include "platform/raw_text_carrier.h"
#include "tests/mainwindow/main_window_test_access.h"
#include "tests/planlist/plan_list_test_access.h"

#include <QApplication>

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

std::u16string Repeated(std::u16string_view piece) {
    std::u16string text;
    if (piece.empty())
        return text;
    text.reserve(kInputChars + piece.size());
    while (text.size() < kInputChars)
        text += piece;
    return text;
}

// The real text plans repeated, each plan with its range: a plan starts at a node line
// that is not indented.
PlanInput RealPlansWithRanges() {
    auto text =
        std::make_shared<std::u16string>(Repeated(ReadFixture("real_plans/pg18_plans.txt")));
    PlanInput input;
    size_t pos = 0;
    while (pos < text->size()) {
        size_t end = text->find(u'\n', pos);
        end = end == std::u16string::npos ? text->size() : end + 1;
        const std::u16string_view line = std::u16string_view(*text).substr(pos, end - pos);
        if (!line.empty() && line[0] != u' ' && line.find(u"(cost=") != std::u16string_view::npos) {
            if (!input.plans.empty())
                input.plans.back().end = pos;
            input.plans.push_back({pos, text->size(), {}, {}});
        }
        pos = end;
    }
    input.text = std::move(text);
    return input;
}

void Report(benchmark::State &state, const COrvantaDlg &window) {
    state.counters["plans"] =
        MainWindowTestAccess::PlanList(window)
            ? PlanListTestAccess::Model(*MainWindowTestAccess::PlanList(window))->rowCount()
            : (window.Plan()->HasRoot() ? 1 : 0);
    state.counters["nodes"] = static_cast<double>(window.Plan()->nodes.size());
    state.counters["peak_rss_MB"] = PeakRssMegabytes();
}

void LoadThroughTheReader(benchmark::State &state, std::u16string text) {
    if (text.empty()) {
        state.SkipWithError("fixture missing");
        return;
    }
    COrvantaDlg window;
    window.show();
    window.resize(1200, 800 + window.ClientOrigin().y());
    QApplication::processEvents();
    MainWindowTestAccess::RawEdit(window)->SetWindowText(std::move(text));
    for (auto _ : state) {
        window.LoadPlanFromRawText();
        QApplication::processEvents(); // the first paint of the window and the list
    }
    Report(state, window);
}

// 60 MB of an auto_explain log of real PostgreSQL 18 entries, as 開く reads it.
void BM_LoadAutoExplainLog60MB(benchmark::State &state) {
    LoadThroughTheReader(state, Repeated(ReadFixture("logs/pg18_stderr.log")));
}
BENCHMARK(BM_LoadAutoExplainLog60MB)->Unit(benchmark::kMillisecond)->Iterations(1);

// 60 MB of real text plans one after the other.
void BM_LoadTextPlans60MB(benchmark::State &state) {
    LoadThroughTheReader(state, Repeated(ReadFixture("real_plans/pg18_plans.txt")));
}
BENCHMARK(BM_LoadTextPlans60MB)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same plans handed over with their ranges, as a reader that splits them would: the
// window's part of a many-plan load whatever the reader.
void BM_LoadGivenPlans60MB(benchmark::State &state) {
    PlanInput input = RealPlansWithRanges();
    COrvantaDlg window;
    window.show();
    window.resize(1200, 800 + window.ClientOrigin().y());
    QApplication::processEvents();
    MainWindowTestAccess::RawEdit(window)->SetSharedText(input.text);
    for (auto _ : state) {
        window.LoadPlanInput(std::move(input));
        QApplication::processEvents();
    }
    Report(state, window);
}
BENCHMARK(BM_LoadGivenPlans60MB)->Unit(benchmark::kMillisecond)->Iterations(1);

// The list's rows alone, from the parse the load has made; with durations given, as a
// log's entries have them (1), or read from each plan's execution time (0).
void BM_PlanListRowsFromWholeParse60MB(benchmark::State &state) {
    PlanInput input = RealPlansWithRanges();
    if (state.range(0) == 1)
        for (PlanInputEntry &entry : input.plans)
            entry.logDurationMs = 1.0;
    ParsedPlan whole;
    std::u16string error;
    ParsePlanText(input.text, whole, error);
    for (auto _ : state)
        benchmark::DoNotOptimize(PlanListRows(input, whole));
    state.counters["plans"] = static_cast<double>(input.plans.size());
    state.counters["peak_rss_MB"] = PeakRssMegabytes();
}
BENCHMARK(BM_PlanListRowsFromWholeParse60MB)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// What the rows would cost with each plan parsed on its own.
void BM_PlanListRowsEachParsedAlone60MB(benchmark::State &state) {
    const PlanInput input = RealPlansWithRanges();
    for (auto _ : state) {
        size_t nodes = 0;
        for (const PlanInputEntry &entry : input.plans) {
            ParsedPlan plan;
            std::u16string error;
            ParsePlanText(
                std::u16string_view(*input.text).substr(entry.begin, entry.end - entry.begin), plan,
                error);
            nodes += plan.nodes.size();
        }
        benchmark::DoNotOptimize(nodes);
    }
    state.counters["plans"] = static_cast<double>(input.plans.size());
    state.counters["peak_rss_MB"] = PeakRssMegabytes();
}
BENCHMARK(BM_PlanListRowsEachParsedAlone60MB)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
