// The one way in to the log list's tables, models and filter fields, for tests that type
// into the filter, click rows and headers and read what the list shows.
#pragma once

#include "loglist/CLogListWnd.h"
#include "loglist/log_filter_row.h"

#include <QLabel>
#include <QLineEdit>

class QTabWidget;
class QTableView;

namespace vendrel {

class LogListModel;
class QueryGroupModel;

class LogListTestAccess {
public:
    static QTabWidget *Tabs(const CLogListWnd &list) { return list.m_tabs; }
    static QTableView *Table(const CLogListWnd &list) { return list.m_table; }
    static LogListModel *Model(const CLogListWnd &list) { return list.m_model; }
    static QTableView *GroupTable(const CLogListWnd &list) { return list.m_groupTable; }
    static QueryGroupModel *GroupModel(const CLogListWnd &list) { return list.m_groupModel; }

    static QLineEdit *QueryField(const CLogListWnd &list) { return list.m_filterRow->m_query; }
    static QLineEdit *NodeField(const CLogListWnd &list) { return list.m_filterRow->m_nodes; }
    static QLineEdit *MinMsField(const CLogListWnd &list) { return list.m_filterRow->m_minMs; }
    static QLineEdit *FromField(const CLogListWnd &list) { return list.m_filterRow->m_from; }
    static QLineEdit *ToField(const CLogListWnd &list) { return list.m_filterRow->m_to; }
    static QString Count(const CLogListWnd &list) { return list.m_filterRow->m_count->text(); }
    // Empty while every field can be read.
    static QString Problem(const CLogListWnd &list) {
        return !list.m_filterRow->m_problem->isHidden() ? list.m_filterRow->m_problem->text()
                                                        : QString();
    }
};

} // namespace vendrel
