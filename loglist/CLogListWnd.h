// The list of a server log's plans: a tool window beside the main window with two tabs.
// 一覧 lists the entries the filter row lets through, one row each, sortable by every
// column; クエリ別 lists the entries grouped by query, largest total first. Choosing an
// entry, or a group (its slowest entry), asks the main window to show that entry.
#pragma once

#include "logs/log_filter.h"
#include "logs/log_index.h"
#include "toolwindow/CToolWnd.h"

#include <memory>

class QTabWidget;
class QTableView;

namespace vendrel {

class LogFilterRow;
class LogListModel;
class QueryGroupModel;

class CLogListWnd : public CToolWnd {
    Q_OBJECT
public:
    explicit CLogListWnd(QWidget *owner);

    // A new log: every entry listed, the filter emptied, its groups in the other tab.
    // textOrder, when given, is the order of its texts made while it was indexed.
    void SetLog(std::shared_ptr<const LogIndex> log,
                std::shared_ptr<const LogTextOrder> textOrder = nullptr);
    // Marks the entry (its index in the log) as the one shown, without choosing it again.
    void SetCurrentEntry(int entry);
    // The entry before and after the given one in the list's order; -1 at the ends. From
    // an entry the filter hides, the step goes to the list's first row.
    int EntryBefore(int entry) const;
    int EntryAfter(int entry) const;

signals:
    // The user chose an entry (its index in the log).
    void EntryChosen(int entry);

private:
    friend class LogListTestAccess;

    void ApplyFilter();

    QTabWidget *m_tabs = nullptr;
    LogFilterRow *m_filterRow = nullptr;
    QTableView *m_table = nullptr;
    LogListModel *m_model = nullptr;
    QTableView *m_groupTable = nullptr;
    QueryGroupModel *m_groupModel = nullptr;
    std::shared_ptr<const LogIndex> m_log;
    int m_currentEntry = -1;
    bool m_settingCurrent = false; // the current row moves by the program, not by the user
};

} // namespace vendrel
