// The plans of an input that holds more than one: the input itself, the plan shown alone,
// the plan list beside the window and the menu entries that step through the list. The
// window hands it each load's input and each plan it shows; it asks the window to show a
// plan when the user chooses one in the list or steps to it.
#pragma once

#include "formats/plan_input.h"
#include "plan/plan_model.h"

#include <QObject>
#include <QRect>

#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace vendrel {

class CPlanListWnd;

class PlanSwitcher : public QObject {
    Q_OBJECT
public:
    // The list is made on first use as a tool window of `window`; the entries join `menu`
    // only while the input holds several plans, so that the menu of a single plan is the
    // menu as it always was. `keepClear` gives the part of the window the list never lies
    // over (the window's coordinates).
    PlanSwitcher(QWidget *window, QMenu *menu, std::function<QRect()> keepClear);

    // After a load: keeps the input when it holds more than one plan and lists its plans,
    // the last one current (the whole input's tree is that plan's); else forgets the last
    // input and hides the list. `shown` is the parse of the whole input.
    void InputLoaded(PlanInput input, const ParsedPlan &shown);
    // The loaded input while it holds more than one plan, else no plans.
    const PlanInput &Input() const { return m_input; }
    // The window now shows this plan of the input alone.
    void PlanShown(int plan);

    // The plan before or after the shown one in the list's order, and the list itself.
    void StepBack();
    void StepForward();
    void ShowList();

signals:
    // The user chose a plan (its position in input order).
    void PlanChosen(int plan);

private:
    friend class PlanListTestAccess;

    void UpdateMenuEntries();

    QWidget *m_window;
    std::function<QRect()> m_keepClear;
    PlanInput m_input;
    // The plan shown alone: after a load the last one; -1 for a single plan.
    int m_shownPlan = -1;
    CPlanListWnd *m_planList = nullptr; // made on first use
    QMenu *m_planMenu;
    QAction *m_planSeparator;
    QAction *m_previousPlanAction;
    QAction *m_nextPlanAction;
    QAction *m_planListAction;
};

} // namespace vendrel
