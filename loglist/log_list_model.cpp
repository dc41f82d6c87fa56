/*
 * Presents a log's entries as table rows in two steps: a row maps to an item, which is a position
 * in m_shown, and m_shown holds the entry's index in the log. Sorting and filtering thus stay
 * apart: sort changes the order of the items, while SetEntries replaces m_shown. Cell texts are
 * made from the index when the view asks for them.
 */
#include "log_list_model.h"

#include "plan/format.h"

#include <algorithm>
#include <cmath>

namespace vendrel {

namespace {

// The plan list's columns with the same texts, then the two a log adds.
constexpr const char16_t *kHeaders[LogListModel::kColumnCount] = {
    u"番号", u"時間 (ms)", u"ノード数", u"ルートノード", u"クエリ", u"時刻", u"プロセス ID"};

// In the order of Column, as sort looks the key up by column number.
constexpr LogEntryKey kKeys[LogListModel::kColumnCount] = {
    LogEntryKey::Number, LogEntryKey::Duration, LogEntryKey::Nodes,  LogEntryKey::Root,
    LogEntryKey::Query,  LogEntryKey::Time,     LogEntryKey::Process};

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

LogListModel::LogListModel(QObject *parent) : RowOrderModel(parent) {}

void LogListModel::SetEntries(std::shared_ptr<const LogIndex> log, std::vector<uint32_t> shown) {
    beginResetModel();
    // Compared before the move below. A change of filter passes the same log again and so keeps
    // the text order, which is costly to make.
    if (log != m_log)
        m_textOrder.reset();
    m_log = std::move(log);
    m_shown = std::move(shown);
    ResetOrder(m_shown.size());
    endResetModel();
}

int LogListModel::EntryOfRow(int row) const {
    const int item = ItemOfRow(row);
    return item < 0 ? -1 : static_cast<int>(m_shown[static_cast<size_t>(item)]);
}

int LogListModel::RowOfEntry(int entry) const {
    // Without this test the cast would turn -1 into 4294967295.
    if (entry < 0)
        return -1;
    // Needs m_shown ascending. With {2, 5, 9}, entry 5 is found at item 1; entry 6 lands on 9,
    // which differs, and gives -1.
    const auto found =
        std::lower_bound(m_shown.begin(), m_shown.end(), static_cast<uint32_t>(entry));
    if (found == m_shown.end() || *found != static_cast<uint32_t>(entry))
        return -1;
    return RowOfItem(static_cast<int>(found - m_shown.begin()));
}

int LogListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant LogListModel::data(const QModelIndex &index, int role) const {
    const int entryIndex = EntryOfRow(index.row());
    if (entryIndex < 0 || !m_log)
        return {};
    if (role == Qt::TextAlignmentRole) {
        const bool number = index.column() <= kNodes || index.column() == kProcess;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    // The same text as in the cell, for when the column cuts it off.
    if (role == Qt::ToolTipRole)
        return data(index, Qt::DisplayRole).toString();
    if (role != Qt::DisplayRole)
        return {};
    const LogEntry &entry = m_log->Entries()[static_cast<size_t>(entryIndex)];
    switch (index.column()) {
    case kNumber:
        // Counted from 1: entry 0 is shown as 1.
        return entryIndex + 1;
    case kDuration: {
        const double ms = entry.ShownMs();
        return std::isnan(ms) ? QString() : QString::fromStdU16String(Format(u"%.3f", ms));
    }
    case kNodes:
        return QString::fromStdU16String(Format(u"%lld", static_cast<int64_t>(entry.nodeCount)));
    case kRoot:
        return Utf8(m_log->Text(entry.rootName));
    case kQuery:
        return Utf8(m_log->Text(entry.queryLine));
    case kTime:
        return Utf8(m_log->Timestamp(entry));
    case kProcess:
        return entry.pid > 0 ? QString::number(entry.pid) : QString();
    default:
        return {};
    }
}

QVariant LogListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromUtf16(kHeaders[section]);
}

void LogListModel::sort(int column, Qt::SortOrder order) {
    // Qt uses column -1 for no sorting; it is turned away here and the rows stay as they are.
    if (column < 0 || column >= kColumnCount || !m_log)
        return;
    const LogEntryKey key = kKeys[column];
    // Kept for later sorts and filters of the same log; sorts by the other keys do not wait for
    // it.
    if ((key == LogEntryKey::Root || key == LogEntryKey::Query) && !m_textOrder)
        m_textOrder = std::make_shared<const LogTextOrder>(OrderLogTexts(*m_log));
    ShowInOrder(
        SortLogEntries(*m_log, m_shown, key, order == Qt::AscendingOrder, m_textOrder.get()));
}

} // namespace vendrel
