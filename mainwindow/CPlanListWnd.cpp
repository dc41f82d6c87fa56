#include "CPlanListWnd.h"

#include "plan_list_model.h"
#include "platform/screen_fit.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

namespace vendrel {

namespace {

constexpr char16_t kTitle[] = u"プラン一覧";
// The window's client size when the screen has room for it.
constexpr int kWidth = 560;
constexpr int kMinHeight = 240;
// Where the list has to lie over the window, it starts this far below the window's top, so
// the menu bar and the row of buttons stay within reach.
constexpr int kOverlapTop = 80;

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

// First shown: right of the owner's frame, or left of it when the screen has no room
// there, as tall as the owner; then moved and shrunk into the screen as far as needed.
void CPlanListWnd::ShowBesideOwner() {
    if (!m_placed && m_owner) {
        m_placed = true;
        const QRect owner = m_owner->frameGeometry();
        const QMargins frame(m_owner->geometry().left() - owner.left(),
                             m_owner->geometry().top() - owner.top(),
                             owner.right() - m_owner->geometry().right(),
                             owner.bottom() - m_owner->geometry().bottom());
        const QScreen *screen =
            m_owner->screen() ? m_owner->screen() : QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect();
        const int height = std::max(m_owner->geometry().height(), kMinHeight);
        const int outerWidth = kWidth + frame.left() + frame.right();
        int left = owner.right() + 1 + frame.left();
        int top = m_owner->geometry().top();
        if (area.isValid() && owner.right() + outerWidth > area.right()) {
            if (owner.left() - outerWidth >= area.left())
                left = owner.left() - outerWidth + frame.left();
            else
                top += kOverlapTop;
        }
        QRect client(left, top, kWidth,
                     std::max(height - (top - m_owner->geometry().top()), kMinHeight));
        if (area.isValid())
            client = FittedClientRect(client, frame, area);
        setGeometry(client);
        KeepOnScreenWhenShown(this);
    }
    show();
    raise();
}

} // namespace vendrel
