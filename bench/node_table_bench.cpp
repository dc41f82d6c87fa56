// The node table's and the statistics' models on the generated 100,001-node plan: filling
// them after a load, and a click on a column's header with the table attached to it (the
// sort, the moved selection and the view's new layout). The plan is parsed once, outside
// the loops.
#include "bench/plan_generator.h"
#include "figurewindows/node_table_model.h"
#include "figurewindows/statistics_model.h"
#include "plan/plan_parser.h"

#include <QTableView>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace vendrel;

std::shared_ptr<const ParsedPlan> WidePlan() {
    static const std::shared_ptr<const ParsedPlan> plan = [] {
        auto parsed = std::make_shared<ParsedPlan>();
        std::u16string error;
        if (!ParsePlanText(GenerateWidePlan(100001, 300), *parsed, error)) {
            std::fputs("the generated plan did not parse\n", stderr);
            std::exit(1);
        }
        return parsed;
    }();
    return plan;
}

// The heap a model keeps once filled, per node of the plan: what an open window costs
// beyond the plan the other views share.
template <class Fill> double HeldBytesPerNode(Fill fill) {
    const size_t before = mallinfo2().uordblks;
    auto model = fill();
    const size_t after = mallinfo2().uordblks;
    return static_cast<double>(after - before) / static_cast<double>(WidePlan()->nodes.size());
}

void BM_NodeTableFill(benchmark::State &state) {
    WidePlan(); // parsed before the timing starts
    NodeTableModel model;
    for (auto _ : state)
        model.SetPlan(WidePlan());
    state.counters["rows"] = model.rowCount();
    state.counters["bytes_per_node"] = HeldBytesPerNode([] {
        auto filled = std::make_unique<NodeTableModel>();
        filled->SetPlan(WidePlan());
        return filled;
    });
}

// Each iteration sorts by a column, the exclusive time one way, the estimated rows the
// other, so that no sort finds the rows already in its order.
void BM_NodeTableHeaderClick(benchmark::State &state) {
    NodeTableModel model;
    model.SetPlan(WidePlan());
    QTableView view;
    view.setModel(&model);
    view.resize(800, 600);
    view.setSortingEnabled(true);
    view.selectRow(500);
    const int columns[] = {model.ColumnOf(NodeColumn::ExclusiveMs),
                           model.ColumnOf(NodeColumn::PlanRows)};
    int k = 0;
    for (auto _ : state) {
        view.sortByColumn(columns[k % 2], k % 2 ? Qt::AscendingOrder : Qt::DescendingOrder);
        ++k;
    }
}

// The statistics window's groups with their sums, from the figures the window computes.
void BM_StatisticsFill(benchmark::State &state) {
    WidePlan(); // parsed before the timing starts
    StatisticsModel model;
    for (auto _ : state)
        model.SetPlan(WidePlan(), ComputePlanFigures(*WidePlan()));
    state.counters["groups"] = model.rowCount();
    state.counters["bytes_per_node"] = HeldBytesPerNode([] {
        auto filled = std::make_unique<StatisticsModel>();
        filled->SetPlan(WidePlan(), ComputePlanFigures(*WidePlan()));
        return filled;
    });
}

} // namespace

BENCHMARK(BM_StatisticsFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeTableFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NodeTableHeaderClick)->Unit(benchmark::kMillisecond);
