// Comparing the loaded plan with a second one as the user meets it: the second plan's text
// read and parsed, both plans matched, the comparison window shown and painted. Two plans
// of 100,001 nodes, the second the first with every timing changed: a flat Append over
// partitions, and the generator's realistic mix of joins and deep chains. Run each in a
// process of its own (--benchmark_filter=NAME): peak_rss_MB is the process's peak, with
// the main window holding the first plan.
#include "bench/peak_rss.h"
#include "bench/plan_generator.h"
#include "compare/plan_match.h"
#include "comparewindow/CCompareDlg.h"
#include "mainwindow/COrvantaDlg.h"
#include "mainwindow/compare_commands.h"
#include "plan/plan_parser.h"
#include "platform/raw_text_carrier.h"
#include "tests/comparewindow/compare_window_test_access.h"
#include "tests/mainwindow/main_window_test_access.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <memory>
#include <string>

namespace {

using namespace vendrel;

constexpr int kNodes = 100001;

double CpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The same plan measured again: every digit of every "actual time=" group replaced, so each
// node's times differ and nothing else does.
std::u16string WithChangedTimings(std::u16string text) {
    static constexpr std::u16string_view kTime = u"actual time=";
    for (size_t at = text.find(kTime); at != std::u16string::npos; at = text.find(kTime, at)) {
        at += kTime.size();
        for (; at < text.size() && text[at] != u' '; ++at)
            if (text[at] >= u'0' && text[at] <= u'9')
                text[at] = static_cast<char16_t>(u'0' + (text[at] - u'0' + 3) % 10);
    }
    return text;
}

// The generator's realistic plan grown to at least kNodes nodes.
std::u16string LargePlanOfNodes() {
    for (size_t chars = 8u << 20;; chars += chars / 10) {
        std::u16string text = GenerateLargePlan(chars);
        ParsedPlan plan;
        std::u16string error;
        if (ParsePlanText(text, plan, error) && plan.nodes.size() >= kNodes)
            return text;
    }
}

void RunComparison(benchmark::State &state, const std::u16string &before) {
    const std::u16string after = WithChangedTimings(before);
    COrvantaDlg window;
    window.show();
    MainWindowTestAccess::RawEdit(window)->SetWindowText(before);
    window.LoadPlanFromRawText();
    QApplication::processEvents();

    CCompareDlg *dialog = nullptr;
    for (auto _ : state) {
        dialog = CompareWithText(window, after, QStringLiteral("after"));
        QApplication::processEvents(); // the first paint of the comparison window
    }
    if (!dialog) {
        state.SkipWithError("the comparison did not open");
        return;
    }
    // The parts, timed again on their own in processor time: on a busy machine the wall
    // clock also counts the other processes' turns.
    double start = CpuMs();
    ParsedPlan parsed;
    std::u16string error;
    ParsePlanText(after, parsed, error);
    state.counters["parse_cpu_ms"] = CpuMs() - start;
    start = CpuMs();
    const PlanMatch match = MatchPlans(CompareWindowTestAccess::Model(*dialog)->Before(),
                                       CompareWindowTestAccess::Model(*dialog)->After());
    state.counters["match_cpu_ms"] = CpuMs() - start;
    state.counters["nodes"] =
        static_cast<double>(CompareWindowTestAccess::Model(*dialog)->Before().nodes.size());
    state.counters["rows"] = CompareWindowTestAccess::Model(*dialog)->rowCount();
    state.counters["chars"] = static_cast<double>(after.size());
    state.counters["peak_rss_MB"] = PeakRssMegabytes();
    delete dialog;
}

void BM_CompareWidePlans100001(benchmark::State &state) {
    RunComparison(state, GenerateWidePlan(kNodes, 200));
}
BENCHMARK(BM_CompareWidePlans100001)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CompareLargePlans(benchmark::State &state) {
    RunComparison(state, LargePlanOfNodes());
}
BENCHMARK(BM_CompareLargePlans)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
