// Many plans in one input: showing one plan of the input alone in every view. The switcher
// keeps the input, the plan list and its menu entries.
#include "COrvantaDlg.h"

#include "busy_cursor.h"
#include "formats/plan_list.h"
#include "parse_failure.h"
#include "plan/format.h"
#include "plan/large_blocks.h"
#include "plan/plan_parser.h"
#include "planlist/plan_switcher.h"

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>

#include <optional>
#include <string_view>
#include <utility>

namespace vendrel {

// The menu bar and the row of buttons: the plan list never lies over them.
QRect COrvantaDlg::TopControls() const {
    return m_menuBar->geometry() | m_openButton->geometry() | m_sampleButton->geometry() |
           m_parseButton->geometry();
}

void COrvantaDlg::BuildPlanMenu(QMenu *menu) {
    m_planSwitcher = new PlanSwitcher(this, menu, [this] { return TopControls(); });
    connect(m_planSwitcher, &PlanSwitcher::PlanChosen, this,
            [this](int plan) { ChoosePlan(plan); });
}

// The plan's range of the input's text is parsed on its own, so every view, the status
// line and find see that plan and nothing of the others. The raw text stays the input as
// given, so the paste dialog still offers all of it.
bool COrvantaDlg::ChoosePlan(int plan) {
    const PlanInput &input = m_planSwitcher->Input();
    if (plan < 0 || plan >= static_cast<int>(input.plans.size()) || RefuseWhileLoading())
        return false;
    m_loading = true;
    const auto done = qScopeGuard([this] { LoadEnded(); });
    std::optional<BusyCursor> busy(std::in_place);

    const PlanInputEntry &entry = input.plans[static_cast<size_t>(plan)];
    const std::u16string_view text = *input.text;
    const size_t begin = std::min(entry.begin, text.size());
    const size_t end = std::clamp(entry.end, begin, text.size());
    ParsedPlan parsed;
    std::u16string error;
    if (!ParsePlanText(text.substr(begin, end - begin), parsed, error)) {
        busy.reset();
        SayParseFailed(*this, error);
        return false;
    }
    m_shownSource.logDurationMs = entry.logDurationMs;
    ShowPlan(std::make_shared<const ParsedPlan>(std::move(parsed)), nullptr);
    m_planSwitcher->PlanShown(plan);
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
    m_planSwitcher->StepBack();
}

void COrvantaDlg::OnNextPlan() {
    m_planSwitcher->StepForward();
}

void COrvantaDlg::OnShowPlanList() {
    m_planSwitcher->ShowList();
}

} // namespace vendrel
