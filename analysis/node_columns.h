// The node table's columns as numbers: one value per node for any column, for showing
// and for sorting. A sort is a permutation of node indices, so a table model can show the
// rows in any order over the same figures.
#pragma once

#include "analysis/node_figures.h"
#include "plan/plan_model.h"

#include <string_view>
#include <vector>

namespace vendrel {

enum class NodeColumn : uint8_t {
    Index,
    Loops,
    InclusiveMs,
    SummedMs, // inclusive time summed over the processes of a parallel section
    ExclusiveMs,
    Percent,
    Rows, // actual, per loop
    RowsTotal,
    PlanRows,
    Misestimate,
    WorkersPlanned,
    WorkersLaunched,
    ExclusiveCost,
    RemovedByFilterPercent,
    RemovedByJoinFilterPercent,
    RemovedByRecheckPercent,
    HeapFetches,
    SharedHit, // blocks, each exclusive of the children
    SharedRead,
    SharedDirtied,
    SharedWritten,
    LocalHit,
    LocalRead,
    LocalDirtied,
    LocalWritten,
    TempRead,
    TempWritten,
    IoReadMs, // exclusive of the children
    IoWriteMs,
    WalRecords, // exclusive of the children
    WalBytes,
};
inline constexpr int kNodeColumnCount = static_cast<int>(NodeColumn::WalBytes) + 1;

// The column's name on the command line, e.g. "exclusive_ms".
std::u16string_view NodeColumnName(NodeColumn column);

// Every node's value in the column, NaN where the node has none (times without ANALYZE,
// a misestimate for a node that never ran, workers of a node that is no Gather).
std::vector<double> NodeColumnValues(const ParsedPlan &plan, const PlanFigures &figures,
                                     NodeColumn column);

// The values of several columns at once, in the order asked: the node's lines are read
// once for all of them rather than once a column. Each equals NodeColumnValues's.
std::vector<std::vector<double>> NodeColumnsValues(const ParsedPlan &plan,
                                                   const PlanFigures &figures,
                                                   const std::vector<NodeColumn> &columns);

// Whether a column is a counter PostgreSQL prints with the children's included: its
// exclusive value takes the children's and the CTE shares out, so it is computed for every
// node at once (NodeColumnValues). Every other column has NodeColumnValue for one node.
bool NeedsWholePlan(NodeColumn column);

// One node's value in a column that does not need the whole plan, equal to that node's in
// NodeColumnValues; NaN for a column that does. A table shows many nodes' figures this way
// without holding a copy of each shown column.
double NodeColumnValue(const ParsedPlan &plan, const PlanFigures &figures, NodeIndex node,
                       NodeColumn column);

// Which of the columns (none of them one that needs the whole plan) some node has a value
// in: not NaN, and for a column where `zeroIsEmpty` says so, not 0 either. Each node's
// lines are read once for every column, and the reading stops once each column has one.
std::vector<bool> ColumnsWithValues(const ParsedPlan &plan, const PlanFigures &figures,
                                    const std::vector<NodeColumn> &columns,
                                    bool (*zeroIsEmpty)(NodeColumn));

// Indices in the order of values, ascending or descending; nodes without a value come
// last either way, and equal values keep input order.
std::vector<NodeIndex> SortNodesBy(const std::vector<double> &values, bool descending);

} // namespace vendrel
