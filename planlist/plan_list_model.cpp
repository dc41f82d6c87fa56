/*
 * Feeds a table view the text, alignment, tips and headers of a list of plans and orders them by
 * column. The rows stay in input order; the base class maps each visible row to a plan, and cell
 * reads go through that map. SetRows replaces the rows and resets the map, while sort builds a new
 * order and hands it to ShowInOrder.
 */
#include "plan_list_model.h"

#include "plan/format.h"

#include <QStringList>

#include <algorithm>
#include <numeric>

namespace vendrel {

namespace {

// Indexed by Column, so the texts must stand in the enum's order.
constexpr const char16_t *kHeaders[PlanListModel::kColumnCount] = {
    u"番号", u"時間 (ms)", u"ノード数", u"ルートノード", u"クエリ"};

// -1, 0 or 1 as a is before, with or after b by the column, ascending.
int Compare(const PlanListRow &a, const PlanListRow &b, int column) {
    const auto order = [](const auto &x, const auto &y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (column) {
    case PlanListModel::kNumber:
        return order(a.number, b.number);
    case PlanListModel::kDuration:
        // When just one plan has a time, the one without counts as smaller: first ascending, last
        // descending. Two without a time tie.
        if (a.durationMs.has_value() != b.durationMs.has_value())
            return a.durationMs.has_value() ? 1 : -1;
        return a.durationMs ? order(*a.durationMs, *b.durationMs) : 0;
    case PlanListModel::kNodes:
        return order(a.nodeCount, b.nodeCount);
    case PlanListModel::kRoot:
        return order(a.rootName, b.rootName);
    case PlanListModel::kQuery:
        return order(a.firstQueryLine, b.firstQueryLine);
    default:
        return 0;
    }
}

// A query's tip shows its first lines, each cut to a length a tip can show: a statement
// in a log can run for pages, and a line for megabytes.
constexpr int kTipLines = 10;
constexpr qsizetype kTipLineChars = 200;

bool IsBlank(std::u16string_view line) {
    return line.find_first_not_of(u" \t") == std::u16string_view::npos;
}

// The query's first lines, blank lines around them left out, and an ellipsis line when
// more follow.
QString QueryTip(std::u16string_view query) {
    QStringList lines;
    bool more = false;
    size_t at = 0;
    while (at < query.size() && !more) {
        const size_t end = std::min(query.find_first_of(u"\r\n", at), query.size());
        const std::u16string_view line = query.substr(at, end - at);
        // A CRLF pair counts as one break: in "a\r\nb" the first line ends at 1 and the next
        // starts at 3. After the last line, at passes the size and the loop stops.
        at = end + (query.substr(end, 2) == u"\r\n" ? 2 : 1);
        // With ten lines held, the loop only looks for further text; blank lines alone bring no
        // ellipsis.
        if (lines.size() == kTipLines) {
            more = !IsBlank(line);
        } else if (!lines.isEmpty() || !IsBlank(line)) {
            // The limit counts UTF-16 units. If unit 200 of a longer line is the first half of a
            // surrogate pair, it is dropped too, leaving 199, so that no half character is shown.
            qsizetype shown = std::min(static_cast<qsizetype>(line.size()), kTipLineChars);
            if (shown < static_cast<qsizetype>(line.size()) &&
                QChar::isHighSurrogate(line[static_cast<size_t>(shown - 1)]))
                --shown;
            QString text = QString::fromUtf16(line.data(), shown);
            if (shown < static_cast<qsizetype>(line.size()))
                text += QChar(0x2026);
            lines.push_back(text);
        }
    }
    // Blank lines after the first text were kept, so those left at the end go here, before the
    // ellipsis line is added.
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty())
        lines.pop_back();
    if (more)
        lines.push_back(QString(QChar(0x2026)));
    return lines.join(u'\n');
}

} // namespace

PlanListModel::PlanListModel(QObject *parent) : RowOrderModel(parent) {}

void PlanListModel::SetRows(std::vector<PlanListRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    ResetOrder(m_rows.size());
    endResetModel();
}

int PlanListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant PlanListModel::data(const QModelIndex &index, int role) const {
    // An index with no plan gives -1 and must return before m_rows is indexed.
    const int plan = PlanOfRow(index.row());
    if (plan < 0)
        return {};
    if (role == Qt::TextAlignmentRole) {
        // Relies on the number columns standing first in Column.
        const bool number = index.column() <= kNodes;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role == Qt::ToolTipRole) {
        // The whole of what the cell holds; the view shows it where the cell cuts it off.
        if (index.column() == kQuery)
            return QueryTip(m_rows[static_cast<size_t>(plan)].queryText);
        return data(index, Qt::DisplayRole).toString();
    }
    if (role != Qt::DisplayRole)
        return {};
    const PlanListRow &row = m_rows[static_cast<size_t>(plan)];
    switch (index.column()) {
    case kNumber:
        return row.number;
    case kDuration:
        return row.durationMs ? QString::fromStdU16String(Format(u"%.3f", *row.durationMs))
                              : QString();
    case kNodes:
        return QString::fromStdU16String(Format(u"%lld", static_cast<int64_t>(row.nodeCount)));
    case kRoot:
        return QString::fromUtf16(row.rootName.data(), static_cast<qsizetype>(row.rootName.size()));
    case kQuery:
        return QString::fromUtf16(row.firstQueryLine.data(),
                                  static_cast<qsizetype>(row.firstQueryLine.size()));
    default:
        return {};
    }
}

QVariant PlanListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromUtf16(kHeaders[section]);
}

void PlanListModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= kColumnCount)
        return;
    std::vector<int> plans(m_rows.size());
    std::iota(plans.begin(), plans.end(), 0);
    // Starting from input order, not the shown one, lets the stable sort keep ties in input order.
    // Descending tests c > 0 instead of reversing the result for the same reason: times 5, none,
    // 5, 2 give plans 1, 3, 0, 2 ascending and 0, 2, 3, 1 descending.
    std::stable_sort(plans.begin(), plans.end(), [&](int a, int b) {
        const int c =
            Compare(m_rows[static_cast<size_t>(a)], m_rows[static_cast<size_t>(b)], column);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    ShowInOrder(std::move(plans));
}

} // namespace vendrel
