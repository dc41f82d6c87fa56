// The plans of an input that holds more than one, or of a server log: the input itself
// or the log's index, the plan shown alone, the list beside the window (the plan list, or
// the log list) and the menu entries that step through the list. The window hands it each
// load's input or log and each plan it shows; it asks the window to show a plan when the
// user chooses one in the list or steps to it.
#pragma once

#include "formats/plan_input.h"
#include "logs/log_filter.h"
#include "logs/log_index.h"
#include "plan/plan_model.h"

#include <QObject>
#include <QRect>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QWidget;

namespace vendrel {

class CLogListWnd;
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

    // After a log was indexed: keeps its index in place of an input and lists its entries
    // in the log list, none shown yet.
    // textOrder is the order of its texts, made while it was indexed.
    void LogLoaded(std::shared_ptr<const LogIndex> log,
                   std::shared_ptr<const LogTextOrder> textOrder = nullptr);
    // The log while one is loaded, else null.
    const std::shared_ptr<const LogIndex> &Log() const { return m_log; }
    // The window now shows this entry of the log (its index in the log's entries).
    void LogEntryShown(int entry);

    // The plan before or after the shown one in the list's order, and the list itself.
    void StepBack();
    void StepForward();
    void ShowList();

signals:
    // The user chose a plan (its position in input order).
    void PlanChosen(int plan);
    // The user chose an entry of the log (its index in the log's entries).
    void LogEntryChosen(int entry);

private:
    friend class PlanListTestAccess;

    void UpdateMenuEntries();
    void ForgetLog();

    QWidget *m_window;
    std::function<QRect()> m_keepClear;
    PlanInput m_input;
    // The plan shown alone: after a load the last one; -1 for a single plan.
    int m_shownPlan = -1;
    CPlanListWnd *m_planList = nullptr; // made on first use
    std::shared_ptr<const LogIndex> m_log;
    int m_shownEntry = -1;            // the log's entry shown; -1 for none
    CLogListWnd *m_logList = nullptr; // made on first use
    QMenu *m_planMenu;
    QAction *m_planSeparator;
    QAction *m_previousPlanAction;
    QAction *m_nextPlanAction;
    QAction *m_planListAction;
};

} // namespace vendrel
