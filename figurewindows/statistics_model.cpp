/*
 * Serves plan statistics to Qt views as a two-level tree of groups and their nodes. SetPlan
 * computes the groups; after that, sorting rearranges just two inverse maps, m_order from row to
 * group and m_rowOf from group to row, and leaves the groups where they are. A node row's index
 * carries its group's position, not the group's row, so it stays right across sorts. data() sends
 * a group row through m_order to GroupData and a node row through NodeOf to NodeData.
 */
#include "statistics_model.h"

#include <QString>

#include <cmath>
#include <numeric>
#include <utility>

namespace vendrel {

namespace {

// A group row's internal id is 0; a node row's is its group's position plus 1.
constexpr quintptr kGroupRow = 0;

// Indexed by Column, so a new column needs its header at the same position.
constexpr const char16_t *kHeaders[] = {u"種類",       u"名前", u"件数",       u"排他時間 (ms)",
                                        u"排他時間 %", u"行数", u"共有ヒット", u"共有読込"};

QString KindText(GroupKind kind) {
    switch (kind) {
    case GroupKind::NodeType:
        return QStringLiteral("ノード種別");
    case GroupKind::Relation:
        return QStringLiteral("テーブル");
    case GroupKind::Index:
        return QStringLiteral("インデックス");
    case GroupKind::Function:
        return QStringLiteral("関数/CTE");
    }
    return {};
}

// NaN stands for a figure that does not exist and gives an empty cell.
QString Number(double value, int decimals) {
    return std::isnan(value) ? QString() : QString::number(value, 'f', decimals);
}

QString Text(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

StatisticsModel::StatisticsModel(QObject *parent) : QAbstractItemModel(parent) {}

// The plan must not be null, as it is dereferenced at once. The reset makes views drop their old
// indexes, whose ids refer to the previous groups.
void StatisticsModel::SetPlan(std::shared_ptr<const ParsedPlan> plan, const PlanFigures &figures) {
    beginResetModel();
    m_plan = std::move(plan);
    m_figures = figures;
    // Built from the members: the plan parameter has been moved from by now.
    m_statistics = BuildPlanStatistics(*m_plan, m_figures);
    m_order.resize(m_statistics.groups.size());
    // Both maps start as the identity, so the groups appear as BuildPlanStatistics ordered them
    // and an earlier sort is not carried over.
    std::iota(m_order.begin(), m_order.end(), size_t{0});
    m_rowOf.resize(m_order.size());
    std::iota(m_rowOf.begin(), m_rowOf.end(), 0);
    endResetModel();
}

// Takes the group from the id and the node from the row within it. The index must come from this
// model and the current plan, since neither lookup is bounds-checked.
NodeIndex StatisticsModel::NodeOf(const QModelIndex &index) const {
    if (!index.isValid() || index.internalId() == kGroupRow)
        return -1;
    const StatisticsGroup &group = m_statistics.groups[index.internalId() - 1];
    return m_statistics.NodesOf(group)[static_cast<size_t>(index.row())];
}

// Compares the displayed name, and the kind as well, because a table and an index may share a
// name. The row returned holds for the current sort order.
QModelIndex StatisticsModel::GroupRow(GroupKind kind, const QString &name) const {
    for (size_t g = 0; g < m_statistics.groups.size(); ++g) {
        const StatisticsGroup &group = m_statistics.groups[g];
        if (group.kind == kind && Text(GroupName(*m_plan, m_statistics, group)) == name)
            return createIndex(m_rowOf[g], 0, kGroupRow);
    }
    return {};
}

QModelIndex StatisticsModel::index(int row, int column, const QModelIndex &parent) const {
    // rowCount() is 0 for a node row or a parent outside column 0, so past this check a valid
    // parent is a group row and its row can index m_order.
    if (row < 0 || column < 0 || column >= kColumnCount || row >= rowCount(parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, kGroupRow);
    // With m_order = {2, 0, 1}, children of row 0 belong to group 2 and get id 3. The plus 1 keeps
    // group 0's children distinct from kGroupRow.
    return createIndex(row, column,
                       static_cast<quintptr>(m_order[static_cast<size_t>(parent.row())]) + 1);
}

QModelIndex StatisticsModel::parent(const QModelIndex &child) const {
    if (!child.isValid() || child.internalId() == kGroupRow)
        return {};
    // Goes back through m_rowOf: id 3 is group 2, which that same order shows at row 0. Column 0
    // matches rowCount(), which gives children to that column alone.
    return createIndex(m_rowOf[child.internalId() - 1], 0, kGroupRow);
}

int StatisticsModel::rowCount(const QModelIndex &parent) const {
    if (!parent.isValid())
        return static_cast<int>(m_order.size());
    if (parent.internalId() != kGroupRow || parent.column() != 0)
        return 0;
    return m_statistics.groups[m_order[static_cast<size_t>(parent.row())]].count;
}

int StatisticsModel::columnCount(const QModelIndex &) const {
    return kColumnCount;
}

// Takes the group's position in m_statistics, not its row. Without an analyzed plan the time,
// percent and row cells are blank, while the buffer counts are still shown.
QVariant StatisticsModel::GroupData(size_t g, int column) const {
    const StatisticsGroup &group = m_statistics.groups[g];
    const bool timed = m_figures.analyzed;
    switch (column) {
    case kKind:
        return KindText(group.kind);
    case kName:
        return Text(GroupName(*m_plan, m_statistics, group));
    case kCount:
        return QString::number(group.count);
    case kExclusiveMs:
        return timed ? Number(group.exclusiveMs, 3) : QString();
    case kPercent:
        return timed ? Number(GroupPercent(m_figures, group), 1) : QString();
    case kRows:
        return timed ? Number(SumsOf(*m_plan, m_figures, m_statistics, group).rows, 0) : QString();
    case kSharedHit:
        return QString::number(SumsOf(*m_plan, m_figures, m_statistics, group).sharedHit);
    case kSharedRead:
        return QString::number(SumsOf(*m_plan, m_figures, m_statistics, group).sharedRead);
    default:
        return {};
    }
}

QVariant StatisticsModel::NodeData(NodeIndex node, int column) const {
    const auto at = static_cast<size_t>(node);
    const PlanNode &planNode = m_plan->nodes[at];
    const NodeFigures &figure = m_figures.nodes[at];
    // Decided per node, unlike the plan-wide flag for groups: a node without actual figures stays
    // blank inside an analyzed plan.
    const bool timed = planNode.hasActual;
    switch (column) {
    case kName:
        return Text(planNode.name());
    case kExclusiveMs:
        return timed ? Number(figure.exclusiveMs, 3) : QString();
    case kPercent:
        return timed ? Number(m_figures.Percent(node), 1) : QString();
    case kRows:
        // EXPLAIN gives actual rows per loop, so 3 rows over 4 loops show as 12. Multiplying as
        // doubles avoids integer overflow.
        return timed ? Number(static_cast<double>(planNode.actualRows) *
                                  static_cast<double>(planNode.loops),
                              0)
                     : QString();
    case kSharedHit:
        return QString::number(figure.sharedHit);
    case kSharedRead:
        return QString::number(figure.sharedRead);
    default:
        return QString();
    }
}

QVariant StatisticsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid())
        return {};
    // The columns from kCount on hold numbers and align right; this relies on the text columns
    // coming first in Column.
    if (role == Qt::TextAlignmentRole)
        return index.column() >= kCount ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    if (index.internalId() == kGroupRow)
        return GroupData(m_order[static_cast<size_t>(index.row())], index.column());
    return NodeData(NodeOf(index), index.column());
}

QVariant StatisticsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The range check also guards the kHeaders lookup below.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColumnCount)
        return QAbstractItemModel::headerData(section, orientation, role);
    return QString::fromUtf16(kHeaders[section]);
}

// Reorders the groups and moves persistent indexes along, so that a view's selection and open
// branches stay with their groups. A column out of range, such as the -1 Qt uses for no sorting,
// keeps the current order.
void StatisticsModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= kColumnCount)
        return;
    // Emitted before the persistent indexes are read, since views may create some in response.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::pair<size_t, int>> groupOfPersistent; // group row's group, or -1 and row
    groupOfPersistent.reserve(static_cast<size_t>(before.size()));
    // Group rows must be turned into group positions now, while m_order still holds the old order.
    for (const QModelIndex &index : before)
        groupOfPersistent.emplace_back(index.internalId() == kGroupRow
                                           ? m_order[static_cast<size_t>(index.row())]
                                           : index.internalId() - 1,
                                       index.internalId() == kGroupRow ? -1 : index.row());

    // The cast depends on Column and GroupColumn listing the same columns in the same order.
    m_order = SortGroups(*m_plan, m_figures, m_statistics, static_cast<GroupColumn>(column),
                         order == Qt::DescendingOrder);
    // Rebuilds the inverse: m_order = {2, 0, 1} gives m_rowOf = {1, 2, 0}. Each group must occur
    // once in m_order, or its stale row would remain.
    for (size_t row = 0; row < m_order.size(); ++row)
        m_rowOf[m_order[row]] = static_cast<int>(row);

    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype k = 0; k < before.size(); ++k) {
        const auto [group, nodeRow] = groupOfPersistent[static_cast<size_t>(k)];
        // A group index gets its new row. A node index is kept as it was, because neither its
        // group's position nor its row inside the group has changed.
        after.push_back(nodeRow < 0 ? createIndex(m_rowOf[group], before[k].column(), kGroupRow)
                                    : before[k]);
    }
    // The two lists correspond entry by entry, and the change must be made before layoutChanged,
    // when views use their persistent indexes again.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace vendrel
