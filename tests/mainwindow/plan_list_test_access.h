// The one way in to the plan list's table and rows, for tests and benchmarks that click
// its cells and headers and read what it lists.
#pragma once

#include "mainwindow/CPlanListWnd.h"

class QTableView;

namespace vendrel {

class PlanListModel;

class PlanListTestAccess {
public:
    static QTableView *Table(const CPlanListWnd &list) { return list.m_table; }
    static PlanListModel *Model(const CPlanListWnd &list) { return list.m_model; }
};

} // namespace vendrel
