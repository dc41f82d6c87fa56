/*
 * Turns a chosen metric into its display texts and into one heat number per plan node. The default
 * metric takes each node's number from HeatValue; the others are mapped to one or more node table
 * columns, which NodeColumnsValues works out in one call and which are then summed node by node.
 * The result is indexed like plan.nodes.
 */
#include "heat_metric.h"

#include "analysis/node_columns.h"
#include "analysis/node_figures.h"
#include "card_style.h"

#include <cmath>

namespace vendrel {

QString HeatMetricName(HeatMetric metric) {
    switch (metric) {
    case HeatMetric::Default:
        return QStringLiteral("合計時間 (ANALYZE なしはコスト)");
    case HeatMetric::ExclusiveTime:
        return QStringLiteral("排他時間");
    case HeatMetric::Rows:
        return QStringLiteral("行数");
    case HeatMetric::Misestimate:
        return QStringLiteral("推定誤差");
    case HeatMetric::Cost:
        return QStringLiteral("排他コスト");
    case HeatMetric::BuffersRead:
        return QStringLiteral("読込ブロック");
    case HeatMetric::IoTime:
        return QStringLiteral("I/O 時間");
    }
    return {};
}

QString HeatMetricUnit(HeatMetric metric) {
    switch (metric) {
    case HeatMetric::ExclusiveTime:
    case HeatMetric::IoTime:
        return QStringLiteral("ms");
    case HeatMetric::Rows:
        return QStringLiteral("行");
    case HeatMetric::Misestimate:
        return QStringLiteral("倍");
    case HeatMetric::BuffersRead:
        return QStringLiteral("ブロック");
    // Default can show milliseconds on one node and planner cost on another, and Cost is in the
    // planner's own units, so neither has a unit text.
    default:
        return {};
    }
}

std::vector<double> HeatValues(const ParsedPlan &plan, const PlanFigures &figures,
                               HeatMetric metric) {
    std::vector<double> heat(plan.nodes.size(), 0.0);
    if (metric == HeatMetric::Default) {
        for (size_t i = 0; i < plan.nodes.size(); ++i)
            heat[i] = HeatValue(plan.nodes[i]);
        return heat;
    }
    std::vector<NodeColumn> columns;
    switch (metric) {
    case HeatMetric::ExclusiveTime:
        columns = {NodeColumn::ExclusiveMs};
        break;
    case HeatMetric::Rows:
        columns = {NodeColumn::RowsTotal};
        break;
    case HeatMetric::Misestimate:
        columns = {NodeColumn::Misestimate};
        break;
    case HeatMetric::Cost:
        columns = {NodeColumn::ExclusiveCost};
        break;
    case HeatMetric::BuffersRead:
        columns = {NodeColumn::SharedRead, NodeColumn::LocalRead, NodeColumn::TempRead};
        break;
    // IoTime lands here, since Default has already returned above.
    default:
        columns = {NodeColumn::IoReadMs, NodeColumn::IoWriteMs};
        break;
    }
    // Several columns add up per node: 100 shared, 0 local and 20 temp blocks read give 120. A NaN
    // value is skipped, as adding it would make the node's whole sum NaN.
    for (const std::vector<double> &values : NodeColumnsValues(plan, figures, columns))
        for (size_t i = 0; i < values.size() && i < heat.size(); ++i)
            if (!std::isnan(values[i]))
                heat[i] += values[i];
    return heat;
}

} // namespace vendrel
