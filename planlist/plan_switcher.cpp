/*
 * Keeps an input of several plans in step with its list window and menu entries. A load stores the
 * input, fills the list and marks the last plan as shown. A choice or a step only emits
 * PlanChosen; the shown plan changes when PlanShown is called. Steps follow the list's current
 * sort order, not the input's.
 */
#include "plan_switcher.h"

#include "CPlanListWnd.h"
#include "formats/plan_list.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include <utility>

namespace vendrel {

PlanSwitcher::PlanSwitcher(QWidget *window, QMenu *menu, std::function<QRect()> keepClear)
    : QObject(window), m_window(window), m_keepClear(std::move(keepClear)), m_planMenu(menu) {
    // The entries belong to the window, as its other menu entries do.
    m_planSeparator = new QAction(window);
    m_planSeparator->setSeparator(true);
    // The menu shows the text after the tab as the key; setShortcut makes the key work, so change
    // both together.
    m_previousPlanAction = new QAction(QStringLiteral("前のプラン(&R)\tCtrl+PgUp"), window);
    m_previousPlanAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    m_nextPlanAction = new QAction(QStringLiteral("次のプラン(&X)\tCtrl+PgDown"), window);
    m_nextPlanAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    m_planListAction = new QAction(QStringLiteral("プラン一覧(&L)"), window);
    connect(m_previousPlanAction, &QAction::triggered, this, &PlanSwitcher::StepBack);
    connect(m_nextPlanAction, &QAction::triggered, this, &PlanSwitcher::StepForward);
    connect(m_planListAction, &QAction::triggered, this, &PlanSwitcher::ShowList);
}

void PlanSwitcher::UpdateMenuEntries() {
    const bool many = m_input.plans.size() > 1;
    // The four entries are added and removed together, so one stands for all, and repeated calls
    // add nothing twice.
    const bool shown = m_planMenu->actions().contains(m_planListAction);
    const QList<QAction *> entries = {m_planSeparator, m_previousPlanAction, m_nextPlanAction,
                                      m_planListAction};
    if (many && !shown)
        m_planMenu->addActions(entries);
    else if (!many && shown)
        for (QAction *action : entries)
            m_planMenu->removeAction(action);
}

void PlanSwitcher::InputLoaded(PlanInput input, const ParsedPlan &shown) {
    // The list's rows are views of the input they were made from: they go first.
    if (m_planList)
        m_planList->SetRows({});
    if (input.plans.size() <= 1) {
        m_input = PlanInput();
        m_shownPlan = -1;
        if (m_planList)
            m_planList->hide();
        UpdateMenuEntries();
        return;
    }
    // Moved in first, because the rows must view m_input, which outlives this call, and not the
    // argument.
    m_input = std::move(input);
    std::vector<PlanListRow> rows = PlanListRows(m_input, shown);
    m_shownPlan = static_cast<int>(m_input.plans.size()) - 1;
    if (!m_planList) {
        m_planList = new CPlanListWnd(m_window);
        // The stepping keys work in the list as in the window.
        m_planList->addAction(m_previousPlanAction);
        m_planList->addAction(m_nextPlanAction);
        connect(m_planList, &CPlanListWnd::PlanChosen, this, &PlanSwitcher::PlanChosen);
    }
    m_planList->SetRows(std::move(rows));
    // SetRows leaves no row current, so the mark comes after it; it does not emit PlanChosen.
    m_planList->SetCurrentPlan(m_shownPlan);
    m_planList->ShowBesideOwner(m_keepClear());
    UpdateMenuEntries();
}

void PlanSwitcher::PlanShown(int plan) {
    m_shownPlan = plan;
    if (m_planList)
        m_planList->SetCurrentPlan(plan);
}

// At either end of the list there is no plan to step to; the window refuses -1 quietly.
void PlanSwitcher::StepBack() {
    // With the list sorted as plans 2, 0, 1 and plan 0 shown, this emits 2 and StepForward emits
    // 1.
    if (m_planList && m_shownPlan >= 0)
        emit PlanChosen(m_planList->PlanBefore(m_shownPlan));
}

void PlanSwitcher::StepForward() {
    if (m_planList && m_shownPlan >= 0)
        emit PlanChosen(m_planList->PlanAfter(m_shownPlan));
}

void PlanSwitcher::ShowList() {
    // The list window outlives its input, so its existence alone does not mean there are plans to
    // list.
    if (m_planList && m_input.plans.size() > 1)
        m_planList->ShowBesideOwner(m_keepClear());
}

} // namespace vendrel
