/*
 * Presents the nodes of a plan as table rows, with the columns chosen anew for each plan. SetPlan
 * computes the figures, leaves out columns with nothing to show and stores values for the columns
 * that need the whole plan; Value reads the others from the node on demand. m_columns and
 * m_heldSlot run in parallel, and a view column is one more than its index there because the name
 * comes first. Sorting builds a list of node indices and hands it to the base class, through which
 * cells find their node.
 */
#include "node_table_model.h"

#include "canvas/card_style.h"

#include <QBrush>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace vendrel {

namespace {

struct ColumnLook {
    NodeColumn column;
    const char16_t *header;
    // Digits after the point in fixed notation: with 3, a value of 1.5 reads 1.500.
    int decimals;
};

// Every column the table may show, in the table's order.
constexpr ColumnLook kColumns[] = {
    {NodeColumn::InclusiveMs, u"合計時間 (ms)", 3},
    {NodeColumn::ExclusiveMs, u"排他時間 (ms)", 3},
    {NodeColumn::Percent, u"排他時間 %", 1},
    {NodeColumn::SummedMs, u"全プロセス計 (ms)", 3},
    {NodeColumn::Rows, u"行数/ループ", 0},
    {NodeColumn::RowsTotal, u"行数 計", 0},
    {NodeColumn::PlanRows, u"推定行数", 0},
    {NodeColumn::Misestimate, u"推定誤差", 1},
    {NodeColumn::Loops, u"ループ", 0},
    {NodeColumn::WorkersPlanned, u"ワーカー計画", 0},
    {NodeColumn::WorkersLaunched, u"ワーカー起動", 0},
    {NodeColumn::ExclusiveCost, u"排他コスト", 2},
    {NodeColumn::RemovedByFilterPercent, u"フィルタ除外 %", 1},
    {NodeColumn::RemovedByJoinFilterPercent, u"結合フィルタ除外 %", 1},
    {NodeColumn::RemovedByRecheckPercent, u"再検査除外 %", 1},
    {NodeColumn::HeapFetches, u"ヒープ取得", 0},
    {NodeColumn::SharedHit, u"共有ヒット", 0},
    {NodeColumn::SharedRead, u"共有読込", 0},
    {NodeColumn::SharedDirtied, u"共有ダーティ", 0},
    {NodeColumn::SharedWritten, u"共有書込", 0},
    {NodeColumn::LocalHit, u"ローカルヒット", 0},
    {NodeColumn::LocalRead, u"ローカル読込", 0},
    {NodeColumn::LocalDirtied, u"ローカルダーティ", 0},
    {NodeColumn::LocalWritten, u"ローカル書込", 0},
    {NodeColumn::TempRead, u"一時読込", 0},
    {NodeColumn::TempWritten, u"一時書込", 0},
    {NodeColumn::IoReadMs, u"I/O 読込 (ms)", 3},
    {NodeColumn::IoWriteMs, u"I/O 書込 (ms)", 3},
    {NodeColumn::WalRecords, u"WAL レコード", 0},
    {NodeColumn::WalBytes, u"WAL バイト", 0},
};

const ColumnLook &LookOf(NodeColumn column) {
    for (const ColumnLook &look : kColumns)
        if (look.column == column)
            return look;
    // A column missing from the table would borrow the first entry's header and decimals. Callers
    // pass entries of m_columns, which is filled from kColumns, so they find their own.
    return kColumns[0];
}

constexpr char16_t kNameHeader[] = u"ノード";
// A time cell whose figure was adjusted carries this after its number, and a tip saying how.
constexpr char16_t kMarked[] = u" *";
constexpr char16_t kClampedTip[] =
    u"子ノードの時間が自ノードの時間を上回ったため、排他時間を 0 ms としました。";
// MarkTip puts the node's process count in place of %1.
constexpr char16_t kParallelTip[] =
    u"並列部分の推定値です: 全プロセスの合計を %1 プロセスで割っています。";
constexpr char16_t kCteTip[] = u"読んだ CTE の時間の分担分を含みます。";
constexpr char16_t kUnder[] = u" 過小"; // more rows than estimated
constexpr char16_t kOver[] = u" 過大";

int Band(double value, double low, double middle, double high) {
    if (std::isnan(value))
        return 0;
    // The limits are exclusive: with 10, 50 and 90, a share of 50 gives band 1 and 50.1 gives band
    // 2.
    return value > high ? 3 : value > middle ? 2 : value > low ? 1 : 0;
}

// A counter PostgreSQL did not print reads as 0: a column of none but zeros says nothing.
// Times, rows and costs of 0 are figures and stay.
bool ZeroIsEmpty(NodeColumn column) {
    // Depends on the order of the enumerators: a column declared at or after
    // RemovedByFilterPercent is treated as a counter, so the place of a new NodeColumn decides
    // whether its zeros hide it.
    return column >= NodeColumn::RemovedByFilterPercent;
}

} // namespace

int ShareBand(double percent) {
    return Band(percent, 10, 50, 90);
}

int MisestimateBand(double factor) {
    return Band(factor, 10, 100, 1000);
}

NodeTableModel::NodeTableModel(QObject *parent) : RowOrderModel(parent) {}

void NodeTableModel::SetPlan(std::shared_ptr<const ParsedPlan> plan) {
    beginResetModel();
    m_plan = std::move(plan);
    // Computed before the columns are chosen, since the tests for empty columns read these
    // figures.
    m_figures = ComputePlanFigures(*m_plan);
    m_columns.clear();
    m_heldSlot.clear();
    m_held.clear();
    std::vector<NodeColumn> fromNodes;
    std::vector<NodeColumn> wholePlan;
    // Splits the columns into two lists so that each kind is evaluated in one call; the results
    // are then indexed by position in these lists, not in kColumns.
    for (const ColumnLook &look : kColumns)
        (NeedsWholePlan(look.column) ? wholePlan : fromNodes).push_back(look.column);
    const std::vector<bool> shown = ColumnsWithValues(*m_plan, m_figures, fromNodes, ZeroIsEmpty);
    std::vector<std::vector<double>> values = NodeColumnsValues(*m_plan, m_figures, wholePlan);
    for (const ColumnLook &look : kColumns) {
        if (NeedsWholePlan(look.column)) {
            // The search always succeeds, because the loop above put the column in this list by
            // the same test.
            const size_t k = static_cast<size_t>(
                std::find(wholePlan.begin(), wholePlan.end(), look.column) - wholePlan.begin());
            // Zeros count as empty here without asking ZeroIsEmpty. For a plan with no nodes
            // all_of is true of the empty range, so the column is left out too.
            const bool empty = std::all_of(values[k].begin(), values[k].end(),
                                           [](double v) { return std::isnan(v) || v == 0.0; });
            if (empty)
                continue;
            // The size before the push is the index the next vector will get. If two columns read
            // from nodes come first and a held one follows, m_heldSlot reads -1, -1, 0.
            m_heldSlot.push_back(static_cast<int>(m_held.size()));
            // Moved, not copied, as there is one value per node; each column occurs once in
            // kColumns, so values[k] is not read again.
            m_held.push_back(std::move(values[k]));
        } else {
            const size_t k = static_cast<size_t>(
                std::find(fromNodes.begin(), fromNodes.end(), look.column) - fromNodes.begin());
            if (!shown[k])
                continue;
            m_heldSlot.push_back(-1);
        }
        // Each path that reaches this line has pushed one slot, and the skipped columns push
        // neither, which keeps m_columns and m_heldSlot the same length.
        m_columns.push_back(look.column);
    }
    // Done inside the reset, so the view does not meet the new columns with the old plan's row
    // order.
    ResetOrder(m_plan->nodes.size());
    endResetModel();
}

// The second argument is an index into m_columns, one less than the view column. NaN stands for a
// node that has no value.
double NodeTableModel::Value(NodeIndex node, size_t shown) const {
    const int slot = m_heldSlot[shown];
    return slot >= 0 ? m_held[static_cast<size_t>(slot)][static_cast<size_t>(node)]
                     : NodeColumnValue(*m_plan, m_figures, node, m_columns[shown]);
}

int NodeTableModel::ColumnOf(NodeColumn column) const {
    // The result is the index plus one, as the name takes view column 0.
    for (size_t k = 0; k < m_columns.size(); ++k)
        if (m_columns[k] == column)
            return static_cast<int>(k) + 1;
    return -1;
}

int NodeTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size()) + 1;
}

QString NodeTableModel::CellText(NodeIndex node, int column) const {
    const PlanNode &planNode = m_plan->nodes[static_cast<size_t>(node)];
    if (column == kNameColumn) {
        const std::u16string_view name = planNode.name();
        return QString(m_figures.nodes[static_cast<size_t>(node)].depth * 2, u' ') +
               QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
    }
    // View column 1 is m_columns[0]; the name column has returned above, so the subtraction cannot
    // go below zero.
    const NodeColumn shown = m_columns[static_cast<size_t>(column - 1)];
    const double value = Value(node, static_cast<size_t>(column - 1));
    if (std::isnan(value))
        return QString();
    QString text = QString::number(value, 'f', LookOf(shown).decimals);
    // The mark appears exactly when MarkTip has a sentence to give, so a marked cell has an
    // explanation in its tool tip. Both time columns take it from the same node.
    if ((shown == NodeColumn::ExclusiveMs || shown == NodeColumn::InclusiveMs) &&
        !MarkTip(node).isEmpty())
        text += QString::fromUtf16(kMarked);
    // The number alone does not tell which way the estimate was off, so a word follows it: a
    // factor of 12 with more rows than estimated reads "12.0 過小".
    if (shown == NodeColumn::Misestimate) {
        const std::optional<Misestimate> misestimate = MisestimateOf(planNode);
        if (misestimate && misestimate->direction == Misestimate::Direction::Under)
            text += QString::fromUtf16(kUnder);
        else if (misestimate && misestimate->direction == Misestimate::Direction::Over)
            text += QString::fromUtf16(kOver);
    }
    return text;
}

// How the node's time figures were adjusted, one sentence a mark; empty when they were not.
QString NodeTableModel::MarkTip(NodeIndex node) const {
    // The marks are tested independently, so a node with several of them gets several lines.
    const NodeFigures &figure = m_figures.nodes[static_cast<size_t>(node)];
    QStringList lines;
    if (figure.Marked(kTimeClamped))
        lines << QString::fromUtf16(kClampedTip);
    if (figure.Marked(kParallelEstimate))
        lines << QString::fromUtf16(kParallelTip).arg(figure.processes);
    if (figure.Marked(kCteShare))
        lines << QString::fromUtf16(kCteTip);
    return lines.join(u'\n');
}

// The time cells take the colour of the node's share of the execution time, the
// misestimate its factor's.
int NodeTableModel::CellBand(NodeIndex node, int column) const {
    if (column == kNameColumn)
        return 0;
    const NodeColumn shown = m_columns[static_cast<size_t>(column - 1)];
    // Both cells are coloured by the percentage, not by milliseconds: at a 60 percent share each
    // gets band 2. The percentage is read straight from the figures, which works even while its
    // column is hidden.
    if (shown == NodeColumn::ExclusiveMs || shown == NodeColumn::Percent)
        return ShareBand(NodeColumnValue(*m_plan, m_figures, node, NodeColumn::Percent));
    if (shown == NodeColumn::Misestimate)
        return MisestimateBand(Value(node, static_cast<size_t>(column - 1)));
    return 0;
}

QVariant NodeTableModel::data(const QModelIndex &index, int role) const {
    // An invalid index has row -1, for which the lookup gives no node, so the order of this call
    // and the test below does not matter.
    const NodeIndex node = NodeOfRow(index.row());
    if (!index.isValid() || node < 0 || index.column() < 0 || index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return CellText(node, index.column());
    case Qt::ToolTipRole: {
        const int column = index.column();
        // The name column is ruled out first, because column - 1 would wrap round to a huge index
        // once cast to size_t.
        const bool time = column != kNameColumn &&
                          (m_columns[static_cast<size_t>(column - 1)] == NodeColumn::ExclusiveMs ||
                           m_columns[static_cast<size_t>(column - 1)] == NodeColumn::InclusiveMs);
        return time ? QVariant(MarkTip(node)) : QVariant();
    }
    case Qt::TextAlignmentRole:
        return index.column() == kNameColumn ? QVariant()
                                             : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole: {
        // The canvas's heat colours, a third of the way up for each band.
        const int band = CellBand(node, index.column());
        // Band 0 returns no brush, which leaves the view's own background in place.
        return band > 0 ? QVariant(QBrush(HeatColor(band, 3))) : QVariant();
    }
    default:
        return {};
    }
}

QVariant NodeTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Everything but the column titles goes to Qt's default, which numbers the rows from 1.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == kNameColumn)
        return QString::fromUtf16(kNameHeader);
    return QString::fromUtf16(LookOf(m_columns[static_cast<size_t>(section - 1)]).header);
}

void NodeTableModel::sort(int column, Qt::SortOrder order) {
    // Qt uses column -1 for no sorting; such a request leaves the rows in their present order.
    if (column < 0 || column >= columnCount())
        return;
    const bool descending = order == Qt::DescendingOrder;
    const size_t count = m_plan->nodes.size();
    std::vector<NodeIndex> nodes;
    if (column == kNameColumn) {
        nodes.resize(count);
        // Node indices already run in tree order, so counting up, or reversing that, is enough and
        // no names are compared.
        std::iota(nodes.begin(), nodes.end(), 0);
        if (descending)
            std::reverse(nodes.begin(), nodes.end());
    } else {
        const auto shown = static_cast<size_t>(column - 1);
        if (m_heldSlot[shown] >= 0) {
            // Held columns have their values at hand, one per node, and are sorted without a copy.
            nodes = SortNodesBy(m_held[static_cast<size_t>(m_heldSlot[shown])], descending);
        } else {
            // The column's figures only for as long as the sort takes.
            std::vector<double> values(count);
            for (size_t i = 0; i < values.size(); ++i)
                values[i] = Value(static_cast<NodeIndex>(i), shown);
            // The direction is passed in instead of reversing the result, since a reversal would
            // bring nodes without a value to the top and turn equal values out of tree order.
            nodes = SortNodesBy(values, descending);
        }
    }
    // Only the row order changes; m_held and the figures stay indexed by node, so nothing has to
    // be recomputed.
    ShowInOrder(std::move(nodes));
}

} // namespace vendrel
