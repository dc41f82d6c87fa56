/*
 * Presents one plan in two tabs, a sortable tree of groups and a read-only text summary. SetPlan
 * computes the figures once and feeds both tabs from them, then sorts the groups as the header
 * shows. Closing takes the same path with an empty plan, and selecting a node's row emits
 * NodeChosen.
 */
#include "CStatisticsWnd.h"

#include "analysis/node_figures.h"
#include "analysis/plan_summary.h"
#include "plan_summary_text.h"
#include "statistics_model.h"
#include "toolwindow/sorted_table.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace vendrel {

namespace {

constexpr char16_t kTitle[] = u"統計と概要";
constexpr char16_t kGroupsTab[] = u"統計";
constexpr char16_t kSummaryTab[] = u"概要";

} // namespace

CStatisticsWnd::CStatisticsWnd(QWidget *owner) : CToolWnd(owner, QString::fromUtf16(kTitle)) {
    m_model = new StatisticsModel(this);
    m_groups = new QTreeView(this);
    m_groups->setModel(m_model);
    // Lets the view take one row's height for all instead of measuring each row of an opened
    // group.
    m_groups->setUniformRowHeights(true);
    m_groups->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_groups->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Set before sorting is enabled, because setSortingEnabled(true) sorts at once by the column
    // and direction the header shows.
    m_groups->header()->setSortIndicator(StatisticsModel::kExclusiveMs, Qt::DescendingOrder);
    m_groups->setSortingEnabled(true);

    m_summary = new QPlainTextEdit(this);
    m_summary->setReadOnly(true);
    m_summary->setLineWrapMode(QPlainTextEdit::NoWrap);

    m_tabs = new QTabWidget(this);
    m_tabs->addTab(m_groups, QString::fromUtf16(kGroupsTab));
    m_tabs->addTab(m_summary, QString::fromUtf16(kSummaryTab));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);

    // A node's row chooses the node; a group's row only opens and closes.
    connect(m_groups->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // The result is negative for a row that stands for no node, which is how group
                // rows are told apart.
                const NodeIndex node = m_model->NodeOf(current);
                if (node >= 0)
                    emit NodeChosen(node);
            });
}

void CStatisticsWnd::LetGoOfContents() {
    SetPlan(std::make_shared<const ParsedPlan>());
}

void CStatisticsWnd::SetPlan(std::shared_ptr<const ParsedPlan> plan) {
    const PlanFigures figures = ComputePlanFigures(*plan);
    // The summary is built first because it reads the plan through the pointer, which is moved
    // into the model just below.
    m_summary->setPlainText(
        QString::fromStdU16String(PlanSummaryText(*plan, BuildPlanSummary(*plan, figures))));
    m_model->SetPlan(std::move(plan), figures);
    SortAsHeaderShows(*m_model, *m_groups->header());
    m_groups->resizeColumnToContents(StatisticsModel::kKind);
    m_groups->resizeColumnToContents(StatisticsModel::kName);
}

} // namespace vendrel
