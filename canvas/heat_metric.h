// What the cards' heat colour shows: the usual total time (or cost without ANALYZE), or one
// of the node table's figures, each exclusive of the children where it has children's.
#pragma once

#include "analysis/node_figures.h"
#include "plan/plan_model.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace vendrel {

enum class HeatMetric : uint8_t {
    Default, // HeatValue: measured total time, else cost
    ExclusiveTime,
    Rows, // actual rows over every loop
    Misestimate,
    Cost, // exclusive cost
    BuffersRead,
    IoTime,
};
inline constexpr int kHeatMetricCount = static_cast<int>(HeatMetric::IoTime) + 1;

// The name the 表示 menu and the legend give it, and the unit of its values ("ms", "行").
QString HeatMetricName(HeatMetric metric);
QString HeatMetricUnit(HeatMetric metric);

// Every node's heat under the metric, by NodeIndex; 0 where the node has no such figure.
// `figures` are the plan's (ComputePlanFigures), which the default does not read.
std::vector<double> HeatValues(const ParsedPlan &plan, const PlanFigures &figures,
                               HeatMetric metric);

} // namespace vendrel
