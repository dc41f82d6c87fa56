// The plan list: a tool window beside the main window, shown while the loaded input holds
// more than one plan. One row per plan; a click on a column's header sorts by it, and
// choosing a row asks the main window to show that plan alone.
#pragma once

#include "formats/plan_list.h"

#include <QWidget>

#include <vector>

class QTableView;

namespace vendrel {

class PlanListModel;

class CPlanListWnd : public QWidget {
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
    // Shows the window beside its owner, within the screen, without taking the focus; where
    // the screen has no room beside the owner, over it but below `keepClear` (the owner's
    // buttons, in the owner's coordinates).
    void ShowBesideOwner(const QRect &keepClear);

    // Where the list's client area goes when first shown (screen coordinates): right of the
    // owner's frame, else left of it, as tall as the owner's client area; else over the
    // owner at its right edge, its frame starting below `keepClear`. `frame` is the list's
    // frame, `area` the screen's available area; the result lies within it. Without a valid
    // area, right of the owner.
    static QRect Placement(const QRect &ownerFrame, const QRect &ownerClient,
                           const QRect &keepClear, const QMargins &frame, const QRect &area);

protected:
    void keyPressEvent(QKeyEvent *event) override;

signals:
    // The user chose a plan (its position in input order).
    void PlanChosen(int plan);

private:
    friend class PlanListTestAccess;

    QTableView *m_table = nullptr;
    PlanListModel *m_model = nullptr;
    QWidget *m_owner;
    bool m_settingCurrent = false; // the current row moves by SetCurrentPlan, not by the user
    bool m_placed = false;         // placed beside the owner once; later the user's place stays
};

} // namespace vendrel
