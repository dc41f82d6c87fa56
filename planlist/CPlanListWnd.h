// The plan list: a tool window beside the main window, shown while the loaded input holds
// more than one plan. One row per plan; a click on a column's header sorts by it, and
// choosing a row asks the main window to show that plan alone.
#pragma once

#include "formats/plan_list.h"
#include "toolwindow/CToolWnd.h"

#include <vector>

class QTableView;

namespace vendrel {

class PlanListModel;

class CPlanListWnd : public CToolWnd {
    Q_OBJECT
public:
    explicit CPlanListWnd(QWidget *owner);

    // New rows, in input order, sorted as the list was sorted; no row is current.
    void SetRows(std::vector<PlanListRow> rows);
    // Marks the plan (in input order) as the one shown, without choosing it again.
    void SetCurrentPlan(int plan);
    // The plan shown before and after the given one in the list's order; -1 at the ends.
    int PlanBefore(int plan) const;
    int PlanAfter(int plan) const;

signals:
    // The user chose a plan (its position in input order).
    void PlanChosen(int plan);

private:
    friend class PlanListTestAccess;

    QTableView *m_table = nullptr;
    PlanListModel *m_model = nullptr;
    bool m_settingCurrent = false; // the current row moves by SetCurrentPlan, not by the user
};

} // namespace vendrel
