/*
 * Shows a plan's nodes as a sortable table in a tool window, one row per node, with a note above
 * it when the plan's figures do not reconcile. The owner pushes data in through SetPlan and
 * SetCurrentNode, and the user's row choices go out as NodeChosen. m_settingCurrent separates the
 * two directions, so that a selection set by the program is not reported as the user's.
 */
#include "CNodeTableWnd.h"

#include "models/node_table_model.h"
#include "toolwindow/beside_owner.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStringList>
#include <QTableView>
#include <QVBoxLayout>

namespace vendrel {

namespace {

constexpr char16_t kTitle[] = u"ノード一覧";

} // namespace

CNodeTableWnd::CNodeTableWnd(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_owner(owner) {
    setWindowTitle(QString::fromUtf16(kTitle));
    // Showing the window leaves the keyboard with the window the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);

    m_model = new NodeTableModel(this);
    m_table = new QTableView(this);
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    // Row heights and column widths without asking every row: plans hold 100,000 nodes.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Set before sorting is enabled, because enabling it sorts at once by the column the indicator
    // shows.
    m_table->horizontalHeader()->setSortIndicator(NodeTableModel::kNameColumn, Qt::AscendingOrder);
    m_table->setSortingEnabled(true);

    m_unreconciled = new QLabel(this);
    m_unreconciled->setWordWrap(true);
    m_unreconciled->setContentsMargins(6, 4, 6, 4);
    m_unreconciled->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_unreconciled);
    layout->addWidget(m_table);

    // Connected after setModel, which gives the view a new selection model; a connection to an
    // earlier one would miss the changes.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (!m_settingCurrent && current.isValid())
                    emit NodeChosen(m_model->NodeOfRow(current.row()));
            });
    // Activating the row that is already current changes no row, so the handler above stays
    // silent; this one chooses the node again.
    connect(m_table, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit NodeChosen(m_model->NodeOfRow(index.row()));
    });
    // The selected node's row stays in view in the new order.
    connect(m_table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this] {
        // The view connected its own sort to this signal when sorting was enabled, before this
        // handler, so the rows are already in their new order here.
        const QModelIndex current = m_table->currentIndex();
        if (current.isValid())
            m_table->scrollTo(current);
        else
            m_table->scrollToTop();
    });
}

void CNodeTableWnd::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CNodeTableWnd::closeEvent(QCloseEvent *event) {
    // Closing only hides the window, so an empty plan replaces the last one; the owner must call
    // SetPlan again before the table has rows to show.
    SetPlan(std::make_shared<const ParsedPlan>());
    QWidget::closeEvent(event);
}

void CNodeTableWnd::SetPlan(std::shared_ptr<const ParsedPlan> plan) {
    // Replacing and sorting the rows can move the current row, which must not go out as
    // NodeChosen. The flag is a plain bool, so a guarded call nested in another would lower it too
    // early.
    m_settingCurrent = true;
    m_model->SetPlan(std::move(plan));
    QStringList reasons;
    for (const std::u16string &reason : UnreconciledReasons(m_model->Figures()))
        reasons << QString::fromStdU16String(reason);
    m_unreconciled->setText(reasons.join(u'\n'));
    m_unreconciled->setVisible(!reasons.isEmpty());
    const QHeaderView *header = m_table->horizontalHeader();
    // The new rows take the order the header already shows, so the user's choice of column
    // outlasts a change of plan. Sorting comes before the widths, which are measured from the rows
    // in their final order.
    m_model->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
    // Widths from the first rows only: the whole column would ask every node.
    m_table->horizontalHeader()->setResizeContentsPrecision(200);
    m_table->resizeColumnsToContents();
    m_settingCurrent = false;
}

void CNodeTableWnd::SetCurrentNode(NodeIndex node) {
    // A node without a row leaves the selection as it was.
    const int row = m_model->RowOfNode(node);
    if (row < 0)
        return;
    m_settingCurrent = true;
    const QModelIndex index = m_model->index(row, 0);
    m_table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
    m_table->scrollTo(index);
    m_settingCurrent = false;
}

// Placed once, where the plan list goes, when first shown; later the user's place stays.
void CNodeTableWnd::ShowBesideOwner(const QRect &keepClear) {
    // Without an owner there is nothing to stand beside, so the window is shown unplaced and
    // keepClear is ignored, as it is on later calls. Placing comes before show, so the window does
    // not appear elsewhere and then jump.
    if (!m_placed && m_owner) {
        m_placed = true;
        PlaceBesideOwner(*this, *m_owner, keepClear);
    }
    show();
    raise();
}

} // namespace vendrel
