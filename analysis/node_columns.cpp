/*
 * Supplies the node table's values as doubles, with NaN for no value. A column takes one of three
 * paths: figures from PlanNode and NodeFigures, the exclusive cost, or a read of the node's detail
 * lines limited to the parts it needs. Counters printed with the children's included then pass
 * through ExclusiveOf, which works on the values of the whole plan, so NodeColumnValue answers NaN
 * for them. NodeColumnsValues and ColumnsWithValues merge the parts of several columns to read
 * each node's lines once. The figures must come from the same plan; only the node counts are
 * compared.
 */
#include "analysis/node_columns.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace vendrel {

namespace {

// NaN is unequal even to itself, so test for it with std::isnan and never with ==.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// Indexed by the enum's value, so the order must match NodeColumn exactly. A surplus name fails to
// compile, but a forgotten one compiles and leaves an empty name at the end.
constexpr std::array<std::u16string_view, kNodeColumnCount> kNames = {
    u"index",
    u"loops",
    u"inclusive_ms",
    u"summed_ms",
    u"exclusive_ms",
    u"percent",
    u"rows",
    u"rows_total",
    u"plan_rows",
    u"misestimate",
    u"workers_planned",
    u"workers_launched",
    u"exclusive_cost",
    u"removed_by_filter_percent",
    u"removed_by_join_filter_percent",
    u"removed_by_recheck_percent",
    u"heap_fetches",
    u"shared_hit",
    u"shared_read",
    u"shared_dirtied",
    u"shared_written",
    u"local_hit",
    u"local_read",
    u"local_dirtied",
    u"local_written",
    u"temp_read",
    u"temp_written",
    u"io_read_ms",
    u"io_write_ms",
    u"wal_records",
    u"wal_bytes",
};

// The share of the rows examined that were thrown away: 30 removed and 10 kept give 75. With
// nothing removed the result is NaN rather than 0, and the divisor is therefore always above zero.
double RemovedPercent(const PlanNode &node, int64_t removed) {
    if (!node.hasActual || removed <= 0)
        return kNone;
    const double kept = static_cast<double>(std::max<int64_t>(node.actualRows, 0));
    return static_cast<double>(removed) * 100.0 / (static_cast<double>(removed) + kept);
}

// A column read from the node's own lines, children included as printed.
double DetailValue(const PlanNode &node, const NodeDetails &details, NodeColumn column) {
    const BlockCounts &b = details.blocks;
    // SharedHit and SharedRead have no case here because FigureValue takes them from NodeFigures.
    // The worker counts are NaN without their line, while the counters are 0.
    switch (column) {
    case NodeColumn::WorkersPlanned:
        return details.workersPlanned ? static_cast<double>(*details.workersPlanned) : kNone;
    case NodeColumn::WorkersLaunched:
        return details.workersLaunched ? static_cast<double>(*details.workersLaunched) : kNone;
    case NodeColumn::RemovedByFilterPercent:
        return RemovedPercent(node, details.removedByFilter);
    case NodeColumn::RemovedByJoinFilterPercent:
        return RemovedPercent(node, details.removedByJoinFilter);
    case NodeColumn::RemovedByRecheckPercent:
        return RemovedPercent(node, details.removedByRecheck);
    case NodeColumn::HeapFetches:
        return static_cast<double>(details.heapFetches);
    case NodeColumn::SharedDirtied:
        return static_cast<double>(b.sharedDirtied);
    case NodeColumn::SharedWritten:
        return static_cast<double>(b.sharedWritten);
    case NodeColumn::LocalHit:
        return static_cast<double>(b.localHit);
    case NodeColumn::LocalRead:
        return static_cast<double>(b.localRead);
    case NodeColumn::LocalDirtied:
        return static_cast<double>(b.localDirtied);
    case NodeColumn::LocalWritten:
        return static_cast<double>(b.localWritten);
    case NodeColumn::TempRead:
        return static_cast<double>(b.tempRead);
    case NodeColumn::TempWritten:
        return static_cast<double>(b.tempWritten);
    case NodeColumn::IoReadMs:
        return details.ioReadMs;
    case NodeColumn::IoWriteMs:
        return details.ioWriteMs;
    case NodeColumn::WalRecords:
        return static_cast<double>(details.walRecords);
    case NodeColumn::WalBytes:
        return static_cast<double>(details.walBytes);
    default:
        return kNone;
    }
}

// What a column reads of the node's lines.
uint8_t PartsOf(NodeColumn column) {
    // The default stands for the block columns. A new column read from another kind of line needs
    // its own case, or ReadNodeDetails skips that line and the column stays at its default.
    switch (column) {
    case NodeColumn::WorkersPlanned:
    case NodeColumn::WorkersLaunched:
        return kWorkerFigures;
    case NodeColumn::RemovedByFilterPercent:
    case NodeColumn::RemovedByJoinFilterPercent:
    case NodeColumn::RemovedByRecheckPercent:
        return kRemovedRows;
    case NodeColumn::HeapFetches:
        return kHeapFetches;
    case NodeColumn::IoReadMs:
    case NodeColumn::IoWriteMs:
        return kIoTimings;
    case NodeColumn::WalRecords:
    case NodeColumn::WalBytes:
        return kWalFigures;
    default:
        return kBlockCounts;
    }
}

// The counters PostgreSQL prints with the children's included.
bool IncludesChildren(NodeColumn column) {
    // Depends on the enum's order: everything from SharedDirtied to WalBytes is treated as a
    // counter. A column of another kind placed in that range would have its children's values
    // taken out.
    return column >= NodeColumn::SharedDirtied && column <= NodeColumn::WalBytes;
}

double FigureValue(const PlanNode &node, const NodeFigures &figure, const PlanFigures &figures,
                   NodeColumn column) {
    // Without actual figures the times, loops and row results are NaN. Index, plan rows and the
    // shared block counts do not depend on it.
    const bool timed = node.hasActual;
    switch (column) {
    case NodeColumn::Index:
        return static_cast<double>(node.index);
    case NodeColumn::Loops:
        return timed ? static_cast<double>(node.loops) : kNone;
    case NodeColumn::InclusiveMs:
        return timed ? InclusiveMs(node, figure) : kNone;
    case NodeColumn::SummedMs:
        return timed ? SummedInclusiveMs(node) : kNone;
    case NodeColumn::ExclusiveMs:
        return timed ? figure.exclusiveMs : kNone;
    case NodeColumn::Percent:
        // 25 ms exclusive in an execution of 200 ms gives 12.5. An execution time of zero gives
        // NaN instead of a division by zero.
        return timed && figures.executionMs > 0.0 ? figure.exclusiveMs * 100.0 / figures.executionMs
                                                  : kNone;
    case NodeColumn::Rows:
        return timed ? static_cast<double>(node.actualRows) : kNone;
    case NodeColumn::RowsTotal:
        // Rows are per loop, so 3 rows over 4 loops give 12. Both factors are converted first,
        // which keeps a large product from overflowing an integer.
        return timed ? static_cast<double>(node.actualRows) * static_cast<double>(node.loops)
                     : kNone;
    case NodeColumn::PlanRows:
        return static_cast<double>(node.planRows);
    case NodeColumn::Misestimate: {
        const std::optional<Misestimate> misestimate = MisestimateOf(node);
        return misestimate ? misestimate->factor : kNone;
    }
    case NodeColumn::SharedHit:
        return static_cast<double>(figure.sharedHit);
    case NodeColumn::SharedRead:
        return static_cast<double>(figure.sharedRead);
    default:
        return kNone;
    }
}

// Also depends on the enum's order, with Index to Misestimate as one block. ExclusiveCost lies
// outside it and belongs to neither this path nor the detail lines, so callers must handle it
// separately.
bool ReadFromFigures(NodeColumn column) {
    return column <= NodeColumn::Misestimate || column == NodeColumn::SharedHit ||
           column == NodeColumn::SharedRead;
}

} // namespace

// A value outside the enum's range gives an empty name.
std::u16string_view NodeColumnName(NodeColumn column) {
    const auto at = static_cast<size_t>(column);
    return at < kNames.size() ? kNames[at] : std::u16string_view();
}

std::vector<double> NodeColumnValues(const ParsedPlan &plan, const PlanFigures &figures,
                                     NodeColumn column) {
    const size_t count = plan.nodes.size();
    std::vector<double> values(count, kNone);
    // Figures of another size cannot be matched to nodes by index, so every value stays NaN and
    // the result still has one entry per node.
    if (figures.nodes.size() != count)
        return values;
    if (column == NodeColumn::ExclusiveCost)
        return ExclusiveCosts(plan, figures);
    if (ReadFromFigures(column)) {
        for (size_t i = 0; i < count; ++i)
            values[i] = FigureValue(plan.nodes[i], figures.nodes[i], figures, column);
        return values;
    }
    // Each node's lines are read again on every call; for several columns NodeColumnsValues spares
    // the repeats.
    for (size_t i = 0; i < count; ++i)
        values[i] =
            DetailValue(plan.nodes[i], ReadNodeDetails(plan.nodes[i], PartsOf(column)), column);
    if (!IncludesChildren(column))
        return values;
    // A NaN would spread to other nodes when children's values are subtracted, so it counts as 0
    // here.
    std::vector<double> inclusive = values;
    for (double &value : inclusive)
        value = std::isnan(value) ? 0.0 : value;
    return ExclusiveOf(plan, figures, inclusive);
}

bool NeedsWholePlan(NodeColumn column) {
    return IncludesChildren(column);
}

double NodeColumnValue(const ParsedPlan &plan, const PlanFigures &figures, NodeIndex node,
                       NodeColumn column) {
    // The sign is tested before the cast to size_t, and the size test protects the access to
    // figures.nodes below.
    if (node < 0 || static_cast<size_t>(node) >= plan.nodes.size() ||
        figures.nodes.size() != plan.nodes.size() || NeedsWholePlan(column))
        return kNone;
    const PlanNode &planNode = plan.nodes[static_cast<size_t>(node)];
    if (column == NodeColumn::ExclusiveCost)
        return ExclusiveCostOf(plan, figures, node);
    if (ReadFromFigures(column))
        return FigureValue(planNode, figures.nodes[static_cast<size_t>(node)], figures, column);
    return DetailValue(planNode, ReadNodeDetails(planNode, PartsOf(column)), column);
}

// Works position by position, so a column listed twice gets two equal answers. A counter column
// would be judged by its printed value, children included, which is why callers must leave those
// out.
std::vector<bool> ColumnsWithValues(const ParsedPlan &plan, const PlanFigures &figures,
                                    const std::vector<NodeColumn> &columns,
                                    bool (*zeroIsEmpty)(NodeColumn)) {
    std::vector<bool> found(columns.size(), false);
    if (figures.nodes.size() != plan.nodes.size())
        return found;
    // The union of what the line columns need. It stays 0 when every column comes from the figures
    // or the cost, and then no lines are read.
    uint8_t parts = 0;
    for (const NodeColumn column : columns)
        if (column != NodeColumn::ExclusiveCost && !ReadFromFigures(column))
            parts |= PartsOf(column);
    // Counts the columns still without a value; at 0 the loop over the nodes ends early.
    size_t missing = columns.size();
    for (size_t i = 0; i < plan.nodes.size() && missing > 0; ++i) {
        const PlanNode &node = plan.nodes[i];
        const NodeDetails details = parts != 0 ? ReadNodeDetails(node, parts) : NodeDetails();
        for (size_t k = 0; k < columns.size(); ++k) {
            if (found[k])
                continue;
            const NodeColumn column = columns[k];
            const double value =
                column == NodeColumn::ExclusiveCost || ReadFromFigures(column)
                    ? NodeColumnValue(plan, figures, static_cast<NodeIndex>(i), column)
                    : DetailValue(node, details, column);
            // zeroIsEmpty is called only for a value of exactly 0, and must not be null when that
            // can happen.
            if (!std::isnan(value) && !(value == 0.0 && zeroIsEmpty(column))) {
                found[k] = true;
                --missing;
            }
        }
    }
    return found;
}

// Values 3, NaN, 1, 3 give the order 0, 3, 2, 1 descending and 2, 0, 3, 1 ascending.
std::vector<NodeIndex> SortNodesBy(const std::vector<double> &values, bool descending) {
    std::vector<NodeIndex> order(values.size());
    std::iota(order.begin(), order.end(), NodeIndex{0});
    std::stable_sort(order.begin(), order.end(), [&values, descending](NodeIndex a, NodeIndex b) {
        const double x = values[static_cast<size_t>(a)];
        const double y = values[static_cast<size_t>(b)];
        // Handled before the direction is looked at, so NaN goes last both ways. Two NaNs count as
        // equal; comparing them with < alone would break the strict ordering std::stable_sort
        // requires.
        if (std::isnan(x) || std::isnan(y))
            return !std::isnan(x) && std::isnan(y);
        return descending ? x > y : x < y;
    });
    return order;
}

// Columns that need no lines are filled at once by NodeColumnValues; the others are only noted,
// then filled together in one pass over the nodes.
std::vector<std::vector<double>> NodeColumnsValues(const ParsedPlan &plan,
                                                   const PlanFigures &figures,
                                                   const std::vector<NodeColumn> &columns) {
    std::vector<std::vector<double>> values(columns.size());
    std::vector<size_t> fromLines; // positions in `columns` read from the node's lines
    uint8_t parts = 0;
    for (size_t k = 0; k < columns.size(); ++k) {
        const NodeColumn column = columns[k];
        // With mismatched sizes every column goes this way and comes back as NaN, so the code
        // below can rely on equal sizes.
        if (column == NodeColumn::ExclusiveCost || ReadFromFigures(column) ||
            figures.nodes.size() != plan.nodes.size()) {
            values[k] = NodeColumnValues(plan, figures, column);
            continue;
        }
        fromLines.push_back(k);
        parts |= PartsOf(column);
        // Gives the column its full length now, because the pass over the nodes writes by index.
        values[k].assign(plan.nodes.size(), kNone);
    }
    if (fromLines.empty())
        return values;
    // Nodes form the outer loop so that one read of a node's lines serves all noted columns.
    for (size_t i = 0; i < plan.nodes.size(); ++i) {
        const NodeDetails details = ReadNodeDetails(plan.nodes[i], parts);
        for (size_t k : fromLines)
            values[k][i] = DetailValue(plan.nodes[i], details, columns[k]);
    }
    // Has to wait until the pass above is complete, since a node's exclusive value depends on its
    // children's printed values.
    for (size_t k : fromLines) {
        if (!IncludesChildren(columns[k]))
            continue;
        for (double &value : values[k])
            value = std::isnan(value) ? 0.0 : value;
        values[k] = ExclusiveOf(plan, figures, values[k]);
    }
    return values;
}

} // namespace vendrel
