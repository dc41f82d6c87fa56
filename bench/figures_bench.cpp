// Where the time went, on the generated 100,001-node plan: building the node table's
// figures, the statistics and the summary; a sort by each column; and what the figures
// keep per node beyond the plan. The plan is parsed once, outside the timed loops.
#include "analysis/node_columns.h"
#include "analysis/node_figures.h"
#include "analysis/plan_statistics.h"
#include "analysis/plan_summary.h"
#include "bench/plan_generator.h"
#include "plan/plan_parser.h"
#include "plan/text_util.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kNodes = 100001;

const vendrel::ParsedPlan &WidePlan() {
    static const vendrel::ParsedPlan plan = [] {
        vendrel::ParsedPlan parsed;
        std::u16string error;
        if (!vendrel::ParsePlanText(vendrel::GenerateWidePlan(kNodes, 300), parsed, error)) {
            std::fputs("the generated plan did not parse\n", stderr);
            std::exit(1);
        }
        return parsed;
    }();
    return plan;
}

const vendrel::PlanFigures &WideFigures() {
    static const vendrel::PlanFigures figures = vendrel::ComputePlanFigures(WidePlan());
    return figures;
}

// The table's figures, the statistics and the summary, as a view builds them after a load.
void BM_FiguresStatisticsAndSummary(benchmark::State &state) {
    const vendrel::ParsedPlan &plan = WidePlan();
    for (auto _ : state) {
        const vendrel::PlanFigures figures = vendrel::ComputePlanFigures(plan);
        benchmark::DoNotOptimize(vendrel::BuildPlanStatistics(plan, figures));
        benchmark::DoNotOptimize(vendrel::BuildPlanSummary(plan, figures));
    }
    state.counters["nodes"] = static_cast<double>(plan.nodes.size());
}

// The three parts apart, to see which one a change moves.
void BM_FiguresOnly(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(vendrel::ComputePlanFigures(WidePlan()));
}

void BM_StatisticsOnly(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(vendrel::BuildPlanStatistics(WidePlan(), WideFigures()).groups);
}

void BM_SummaryOnly(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(vendrel::BuildPlanSummary(WidePlan(), WideFigures()));
}

// One column's values and their order: what a click on the column's header costs.
void BM_SortByColumn(benchmark::State &state) {
    const vendrel::ParsedPlan &plan = WidePlan();
    const vendrel::PlanFigures &figures = WideFigures();
    const auto column = static_cast<vendrel::NodeColumn>(state.range(0));
    for (auto _ : state) {
        const std::vector<double> values = vendrel::NodeColumnValues(plan, figures, column);
        benchmark::DoNotOptimize(vendrel::SortNodesBy(values, true));
    }
    state.SetLabel(vendrel::ToUtf8(vendrel::NodeColumnName(column)));
}

// What the figures and the statistics keep beyond the plan, per node.
void BM_FiguresMemory(benchmark::State &state) {
    const vendrel::ParsedPlan &plan = WidePlan();
    for (auto _ : state) {
        const vendrel::PlanFigures figures = vendrel::ComputePlanFigures(plan);
        const auto nodes = static_cast<double>(plan.nodes.size());
        state.counters["kept_B_per_node"] =
            static_cast<double>(figures.nodes.capacity() * sizeof(vendrel::NodeFigures)) / nodes;
        state.counters["record_B"] = static_cast<double>(sizeof(vendrel::NodeFigures));
        // The statistics of this plan, where every scan is a relation group of its own.
        const vendrel::PlanStatistics statistics = vendrel::BuildPlanStatistics(plan, figures);
        state.counters["statistics_B_per_node"] =
            static_cast<double>(statistics.groups.capacity() * sizeof(vendrel::StatisticsGroup) +
                                statistics.members.capacity() * sizeof(vendrel::NodeIndex)) /
            nodes;
    }
}

void SortArguments(benchmark::internal::Benchmark *benchmark) {
    for (int column = 0; column < vendrel::kNodeColumnCount; ++column)
        benchmark->Arg(column);
}

} // namespace

BENCHMARK(BM_FiguresStatisticsAndSummary)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FiguresOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatisticsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SummaryOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByColumn)->Apply(SortArguments)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FiguresMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
