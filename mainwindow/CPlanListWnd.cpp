#include "CPlanListWnd.h"

#include "beside_owner.h"
#include "models/plan_list_model.h"
#include "platform/screen_fit.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>

namespace vendrel {

namespace {

constexpr char16_t kTitle[] = u"プラン一覧";
// The window's client size when the screen has room for it.
constexpr int kWidth = 560;
constexpr int kMinHeight = 240;
// Where the list has to lie over the window, its frame starts this far below the buttons.
constexpr int kBelowButtons = 8;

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

CPlanListWnd::CPlanListWnd(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_owner(owner) {
    setWindowTitle(QString::fromUtf16(kTitle));
    // Showing the list must not take the keyboard from the main window.
    setAttribute(Qt::WA_ShowWithoutActivating);

    m_model = new PlanListModel(this);
    m_table = new QTableView(this);
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    // Row heights without asking every row: a log holds thousands of plans.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setSortIndicator(PlanListModel::kNumber, Qt::AscendingOrder);
    m_table->setSortingEnabled(true);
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

void CPlanListWnd::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CPlanListWnd::SetRows(std::vector<PlanListRow> rows) {
    m_settingCurrent = true;
    m_model->SetRows(std::move(rows));
    const QHeaderView *header = m_table->horizontalHeader();
    m_model->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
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
    const QModelIndex index = m_model->index(row, 0);
    m_table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
    m_table->scrollTo(index);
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

QRect CPlanListWnd::Placement(const QRect &ownerFrame, const QRect &ownerClient,
                              const QRect &keepClear, const QMargins &frame, const QRect &area) {
    const int outerWidth = kWidth + frame.left() + frame.right();
    const int height = std::max(ownerClient.height(), kMinHeight);
    // No screen to fit: right of the owner, as tall as it.
    if (!area.isValid())
        return QRect(ownerFrame.right() + 1 + frame.left(), ownerClient.top(), kWidth, height);
    QRect client;
    if (ownerFrame.right() + outerWidth <= area.right())
        client = QRect(ownerFrame.right() + 1 + frame.left(), ownerClient.top(), kWidth, height);
    else if (ownerFrame.left() - outerWidth >= area.left())
        client =
            QRect(ownerFrame.left() - outerWidth + frame.left(), ownerClient.top(), kWidth, height);
    if (!client.isEmpty())
        return FittedClientRect(client, frame, area);

    // Over the owner, at its right edge, from below the buttons down to the owner's foot;
    // shorter where the screen ends first, but never moved up over the buttons.
    const int top = std::max(keepClear.bottom() + 1 + kBelowButtons, area.top()) + frame.top();
    const int right = std::min(ownerFrame.right(), area.right()) - frame.right();
    const int bottom = std::min(std::max(ownerClient.bottom(), top + kMinHeight - 1),
                                area.bottom() - frame.bottom());
    client = QRect(QPoint(right - kWidth + 1, top), QPoint(right, std::max(bottom, top)));
    // Only across: the height already fits.
    return FittedClientRect(client, frame, area);
}

// Placed once, when first shown; later the user's place stays.
void CPlanListWnd::ShowBesideOwner(const QRect &keepClear) {
    if (!m_placed && m_owner) {
        m_placed = true;
        PlaceBesideOwner(*this, *m_owner, keepClear);
    }
    show();
    raise();
}

} // namespace vendrel
