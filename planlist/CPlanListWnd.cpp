#include "CPlanListWnd.h"

#include "plan_list_model.h"
#include "toolwindow/sorted_table.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>

namespace vendrel {

namespace {

constexpr char16_t kTitle[] = u"プラン一覧";

// Cells show their text on one line, cut off at the cell's edge; the query column shows
// the query's first line. The whole, as the model's tip gives it, shows under the pointer
// where the cell leaves some of it out, and nowhere else.
class CutOffTipDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override {
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString tip = index.data(Qt::ToolTipRole).toString();
        const bool cutOff =
            !tip.isEmpty() && (tip != index.data(Qt::DisplayRole).toString() ||
                               sizeHint(option, index).width() > option.rect.width());
        if (!cutOff) {
            QToolTip::hideText();
            return true;
        }
        QToolTip::showText(event->globalPos(), Qt::convertFromPlainText(tip), view->viewport(),
                           option.rect);
        return true;
    }
};

} // namespace

CPlanListWnd::CPlanListWnd(QWidget *owner) : CToolWnd(owner, QString::fromUtf16(kTitle)) {
    m_model = new PlanListModel(this);
    m_table = new QTableView(this);
    m_table->setModel(m_model);
    m_table->horizontalHeader()->setStretchLastSection(true);
    SetUpSortedTable(*m_table, PlanListModel::kNumber, Qt::AscendingOrder);
    m_table->setItemDelegate(new CutOffTipDelegate(m_table));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);

    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (!m_settingCurrent && current.isValid())
                    emit PlanChosen(m_model->PlanOfRow(current.row()));
            });
    connect(m_table, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit PlanChosen(m_model->PlanOfRow(index.row()));
    });
    // A new order starts at its first row (the view sorts before this is called), not at
    // the rows that happen to stand where the old ones were.
    connect(m_table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, m_table,
            &QTableView::scrollToTop);
}

void CPlanListWnd::SetRows(std::vector<PlanListRow> rows) {
    m_settingCurrent = true;
    m_model->SetRows(std::move(rows));
    SortAsHeaderShows(*m_model, *m_table->horizontalHeader());
    m_table->resizeColumnToContents(PlanListModel::kNumber);
    m_table->resizeColumnToContents(PlanListModel::kDuration);
    m_table->resizeColumnToContents(PlanListModel::kNodes);
    m_settingCurrent = false;
}

void CPlanListWnd::SetCurrentPlan(int plan) {
    const int row = m_model->RowOfPlan(plan);
    if (row < 0)
        return;
    m_settingCurrent = true;
    ShowCurrentRow(*m_table, row);
    m_settingCurrent = false;
}

int CPlanListWnd::PlanBefore(int plan) const {
    const int row = m_model->RowOfPlan(plan);
    return row > 0 ? m_model->PlanOfRow(row - 1) : -1;
}

int CPlanListWnd::PlanAfter(int plan) const {
    const int row = m_model->RowOfPlan(plan);
    return row >= 0 ? m_model->PlanOfRow(row + 1) : -1;
}

} // namespace vendrel
