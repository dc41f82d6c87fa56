// Many plans in one input: the plan list beside the window, its menu entries, and showing
// one plan of the input alone in every view.
#include "COrvantaDlg.h"

#include "CPlanListWnd.h"
#include "busy_cursor.h"
#include "formats/plan_list.h"
#include "plan/format.h"
#include "plan/large_blocks.h"
#include "plan/plan_parser.h"
#include "platform/message_box.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>

#include <optional>
#include <string_view>
#include <utility>

namespace vendrel {

namespace {

// The menu bar and the row of buttons: the plan list never lies over them.
QRect TopControls(const COrvantaDlg &window) {
    return window.m_menuBar->geometry() | window.m_openButton->geometry() |
           window.m_sampleButton->geometry() | window.m_parseButton->geometry();
}

} // namespace

// The entries are made here and join the menu only while the input holds several plans,
// so that the menu of a single plan is the menu as it always was.
void COrvantaDlg::BuildPlanMenu(QMenu *menu) {
    m_planMenu = menu;
    m_planSeparator = new QAction(this);
    m_planSeparator->setSeparator(true);
    m_previousPlanAction = new QAction(QStringLiteral("前のプラン(&R)\tCtrl+PgUp"), this);
    m_previousPlanAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    m_nextPlanAction = new QAction(QStringLiteral("次のプラン(&X)\tCtrl+PgDown"), this);
    m_nextPlanAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    m_planListAction = new QAction(QStringLiteral("プラン一覧(&L)"), this);
    connect(m_previousPlanAction, &QAction::triggered, this, &COrvantaDlg::OnPreviousPlan);
    connect(m_nextPlanAction, &QAction::triggered, this, &COrvantaDlg::OnNextPlan);
    connect(m_planListAction, &QAction::triggered, this, &COrvantaDlg::OnShowPlanList);
}

void COrvantaDlg::UpdatePlanActions() {
    if (!m_planMenu)
        return;
    const bool many = m_planInput.plans.size() > 1;
    const bool shown = m_planMenu->actions().contains(m_planListAction);
    const QList<QAction *> entries = {m_planSeparator, m_previousPlanAction, m_nextPlanAction,
                                      m_planListAction};
    if (many && !shown)
        m_planMenu->addActions(entries);
    else if (!many && shown)
        for (QAction *action : entries)
            m_planMenu->removeAction(action);
}

void COrvantaDlg::PlansLoaded(PlanInput input) {
    // The list's rows are views of the input they were made from: they go first.
    if (m_planList)
        m_planList->SetRows({});
    if (input.plans.size() <= 1) {
        m_planInput = PlanInput();
        m_shownPlan = -1;
        if (m_planList)
            m_planList->hide();
        UpdatePlanActions();
        return;
    }
    m_planInput = std::move(input);
    std::vector<PlanListRow> rows = PlanListRows(m_planInput, *m_plan);
    m_shownPlan = static_cast<int>(m_planInput.plans.size()) - 1;
    if (!m_planList) {
        m_planList = new CPlanListWnd(this);
        // The stepping keys work in the list as in the window.
        m_planList->addAction(m_previousPlanAction);
        m_planList->addAction(m_nextPlanAction);
        connect(m_planList, &CPlanListWnd::PlanChosen, this,
                [this](int plan) { ChoosePlan(plan); });
    }
    m_planList->SetRows(std::move(rows));
    m_planList->SetCurrentPlan(m_shownPlan);
    m_planList->ShowBesideOwner(TopControls(*this));
    UpdatePlanActions();
}

// The plan's range of the input's text is parsed on its own, so every view, the status
// line and find see that plan and nothing of the others. The raw text stays the input as
// given, so the paste dialog still offers all of it.
bool COrvantaDlg::ChoosePlan(int plan) {
    if (plan < 0 || plan >= static_cast<int>(m_planInput.plans.size()) || RefuseWhileLoading())
        return false;
    m_loading = true;
    const auto done = qScopeGuard([this] { LoadEnded(); });
    std::optional<BusyCursor> busy(std::in_place);

    const PlanInputEntry &entry = m_planInput.plans[static_cast<size_t>(plan)];
    const std::u16string_view text = *m_planInput.text;
    const size_t begin = std::min(entry.begin, text.size());
    const size_t end = std::clamp(entry.end, begin, text.size());
    ParsedPlan parsed;
    std::u16string error;
    if (!ParsePlanText(text.substr(begin, end - begin), parsed, error)) {
        busy.reset();
        if (m_statusText)
            m_statusText->setText(QString::fromStdU16String(error));
        ShowMessageBox(this, QString::fromStdU16String(error), MessageIcon::Warning);
        return false;
    }
    m_shownSource.logDurationMs = entry.logDurationMs;
    ShowPlan(std::make_shared<const ParsedPlan>(std::move(parsed)), nullptr);
    m_shownPlan = plan;
    if (m_planList)
        m_planList->SetCurrentPlan(plan);
    const std::u16string status = Format(
        u"%d nodes parsed. %s %s", static_cast<int32_t>(m_plan->nodes.size()),
        std::u16string_view(m_plan->planningTime), std::u16string_view(m_plan->executionTime));
    if (m_statusText)
        m_statusText->setText(QString::fromStdU16String(status));
    FindPlanLoaded();
    ReturnFreedMemory();
    return true;
}

void COrvantaDlg::OnPreviousPlan() {
    if (m_planList && m_shownPlan >= 0)
        ChoosePlan(m_planList->PlanBefore(m_shownPlan));
}

void COrvantaDlg::OnNextPlan() {
    if (m_planList && m_shownPlan >= 0)
        ChoosePlan(m_planList->PlanAfter(m_shownPlan));
}

void COrvantaDlg::OnShowPlanList() {
    if (m_planList && m_planInput.plans.size() > 1)
        m_planList->ShowBesideOwner(TopControls(*this));
}

} // namespace vendrel
