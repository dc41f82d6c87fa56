/*
 * Shows query groups as table rows and sorts them without moving the groups themselves. SetGroups
 * stores the vector and starts a fresh row order; sort hands the base class a new order of indices
 * into that vector, and GroupOfRow goes back from a row to its group. Cells and sorting take the
 * total, mean and maximum from the same Figure, so a blank cell and a missing value in the order
 * are the same thing.
 */
#include "query_group_model.h"

#include "plan/format.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace vendrel {

namespace {

// In the order of the Column enum, whose values index it.
constexpr const char16_t *kHeaders[QueryGroupModel::kColumnCount] = {
    u"クエリ", u"件数", u"合計 (ms)", u"平均 (ms)", u"最大 (ms)", u"最遅"};

// Put before the query of a group that did not parse, and what its tip says.
constexpr char16_t kUnparsedMark[] = u"※ ";
constexpr char16_t kUnparsedTip[] =
    u"クエリを解析できなかったため、正規化したテキストでまとめています。";

// A group without timed entries has no figure, so its cell stays blank instead of showing 0.000.
std::optional<double> Figure(const QueryGroup &group, int column) {
    if (group.timed == 0)
        return std::nullopt;
    switch (column) {
    case QueryGroupModel::kTotal:
        return group.totalMs;
    case QueryGroupModel::kMean:
        return group.MeanMs();
    case QueryGroupModel::kMax:
        return group.maxMs;
    default:
        return std::nullopt;
    }
}

// -1, 0 or 1 as a is before, with or after b by the column, ascending; a group without a
// figure before every one with one.
int Compare(const QueryGroup &a, const QueryGroup &b, int column) {
    const auto order = [](const auto &x, const auto &y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (column) {
    case QueryGroupModel::kQuery:
        return order(a.queryLine, b.queryLine);
    case QueryGroupModel::kCount:
        return order(a.count, b.count);
    case QueryGroupModel::kSlowest:
        return order(a.slowest, b.slowest);
    default: {
        const std::optional<double> x = Figure(a, column);
        const std::optional<double> y = Figure(b, column);
        // With totals of none, 5 and 3, ascending order gives none, 3, 5 and descending gives 5,
        // 3, none; two groups without a figure count as equal.
        if (x.has_value() != y.has_value())
            return x ? 1 : -1;
        return x ? order(*x, *y) : 0;
    }
    }
}

} // namespace

QueryGroupModel::QueryGroupModel(QObject *parent) : RowOrderModel(parent) {}

void QueryGroupModel::SetGroups(std::vector<QueryGroup> groups) {
    beginResetModel();
    m_groups = std::move(groups);
    // The size comes from m_groups because groups has been moved from. Pointers that GroupOfRow
    // gave out earlier are void after this call.
    ResetOrder(m_groups.size());
    endResetModel();
}

const QueryGroup *QueryGroupModel::GroupOfRow(int row) const {
    const int item = ItemOfRow(row);
    return item < 0 ? nullptr : &m_groups[static_cast<size_t>(item)];
}

int QueryGroupModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant QueryGroupModel::data(const QModelIndex &index, int role) const {
    const QueryGroup *group = GroupOfRow(index.row());
    if (!group)
        return {};
    if (role == Qt::TextAlignmentRole) {
        const bool number = index.column() != kQuery;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    const QString query =
        QString::fromUtf8(group->queryLine.data(), static_cast<qsizetype>(group->queryLine.size()));
    if (role == Qt::ToolTipRole) {
        if (index.column() == kQuery && !group->fingerprint.parsed)
            return QString::fromUtf16(kUnparsedTip) + u'\n' + query;
        return data(index, Qt::DisplayRole).toString();
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case kQuery:
        return group->fingerprint.parsed ? query : QString::fromUtf16(kUnparsedMark) + query;
    case kCount:
        return QString::number(group->count);
    case kSlowest:
        // A slowest of 0 shows as an empty cell.
        return group->slowest > 0 ? QVariant(group->slowest) : QVariant(QString());
    default: {
        const std::optional<double> figure = Figure(*group, index.column());
        return figure ? QString::fromStdU16String(Format(u"%.3f", *figure)) : QString();
    }
    }
}

QVariant QueryGroupModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromUtf16(kHeaders[section]);
}

void QueryGroupModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= kColumnCount)
        return;
    std::vector<int> groups(m_groups.size());
    // Starts from the stored order, not from the rows on show, so ties come out in the order of
    // SetGroups whatever was sorted before. Descending tests c > 0 instead of reversing the
    // result, which keeps that order for ties too.
    std::iota(groups.begin(), groups.end(), 0);
    std::stable_sort(groups.begin(), groups.end(), [&](int a, int b) {
        const int c =
            Compare(m_groups[static_cast<size_t>(a)], m_groups[static_cast<size_t>(b)], column);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    ShowInOrder(std::move(groups));
}

} // namespace vendrel
