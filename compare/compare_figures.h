// The figures set side by side when two plans are compared: per node and for the whole
// plan, with the change between them as a ratio.
#pragma once

#include "plan/plan_model.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vendrel {

enum class Figure { TotalMs, SelfMs, ActualRows, Loops, PlanRows, SharedHit, SharedRead, Cost };

// The figures of a comparison: times, rows, loops, estimates and buffers when both plans
// were measured (EXPLAIN ANALYZE); cost and estimated rows otherwise.
std::vector<Figure> ComparedFigures(bool measured);
// Both plans carry measured figures on their roots.
bool BothMeasured(const ParsedPlan &before, const ParsedPlan &after);

// The figure of one node: the time over all its loops, its self time, rows per loop as
// printed, loops, estimated rows, its shared buffers hit and read (0 when not shown),
// its total cost.
double FigureOf(const PlanNode &node, Figure figure);
// A column's name in the tab-separated table, e.g. "total_ms".
std::u16string_view FigureName(Figure figure);
// Times with three decimals, cost with two, counts as integers.
std::u16string FigureText(Figure figure, double value);
// Whether a smaller value is an improvement (times, buffers, cost); rows and loops are
// neither better nor worse.
bool LowerIsBetter(Figure figure);

// after / before; 1 when both are 0; nothing when only before is 0.
std::optional<double> ChangeRatio(double before, double after);
std::u16string RatioText(std::optional<double> ratio);

// How a ratio of a figure where lower is better reads: within 5% of 1 it is even, since
// timings jitter between runs; a figure that grew from 0 (no ratio) got worse.
enum class Trend { Better, Even, Worse };
Trend TrendOf(std::optional<double> ratio);

// "Buffers: shared hit=115 read=10 dirtied=1": the shared hit and read counts of the
// node's first "Buffers:" line.
struct SharedBuffers {
    int64_t hit = 0;
    int64_t read = 0;
};
SharedBuffers ReadSharedBuffers(const PlanNode &node);

// The whole plan: execution and planning time (from their lines) and the root's buffers.
// A plan from an auto_explain log has no "Execution Time" line: the duration its entry
// gives, when there is one, is its execution time then.
struct PlanTotals {
    std::optional<double> executionMs;
    std::optional<double> planningMs;
    SharedBuffers buffers;
    double rootCost = 0.0;
};
PlanTotals ReadPlanTotals(const ParsedPlan &plan,
                          std::optional<double> logDurationMs = std::nullopt);

} // namespace vendrel
