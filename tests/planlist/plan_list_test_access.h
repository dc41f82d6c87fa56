// The one way in to the plan list's table and rows, for tests and benchmarks that click
// its cells and headers and read what it lists, and to the list its switcher made.
#pragma once

#include "planlist/CPlanListWnd.h"
#include "planlist/plan_switcher.h"

class QTableView;

namespace vendrel {

class PlanListModel;

class PlanListTestAccess {
public:
    static QTableView *Table(const CPlanListWnd &list) { return list.m_table; }
    static PlanListModel *Model(const CPlanListWnd &list) { return list.m_model; }
    // The switcher's list; null until an input of more than one plan is loaded.
    static CPlanListWnd *List(const PlanSwitcher &switcher) { return switcher.m_planList; }
};

} // namespace vendrel
