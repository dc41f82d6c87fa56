/*
 * Joins a sortable table view to the node model and reports the user's choice of a row as
 * NodeChosen. SetPlan swaps the contents and sorts them again as the header shows; SetCurrentNode
 * moves the current row from outside. Both raise m_settingCurrent meanwhile, so that a row moved
 * by code is not reported as a choice.
 */
#include "CNodeTableWnd.h"

#include "node_table_model.h"
#include "toolwindow/sorted_table.h"

#include <QHeaderView>
#include <QLabel>
#include <QStringList>
#include <QTableView>
#include <QVBoxLayout>

namespace vendrel {

namespace {

constexpr char16_t kTitle[] = u"ノード一覧";

} // namespace

CNodeTableWnd::CNodeTableWnd(QWidget *owner) : CToolWnd(owner, QString::fromUtf16(kTitle)) {
    m_model = new NodeTableModel(this);
    m_table = new QTableView(this);
    m_table->setModel(m_model);
    // Column widths without asking every row: plans hold 100,000 nodes.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    SetUpSortedTable(*m_table, NodeTableModel::kNameColumn, Qt::AscendingOrder);

    m_unreconciled = new QLabel(this);
    m_unreconciled->setWordWrap(true);
    m_unreconciled->setContentsMargins(6, 4, 6, 4);
    m_unreconciled->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_unreconciled);
    layout->addWidget(m_table);

    // Connected after setModel, because setModel gives the view a new selection model and a
    // connection to an earlier one would hear nothing.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (!m_settingCurrent && current.isValid())
                    emit NodeChosen(m_model->NodeOfRow(current.row()));
            });
    // Activating the row that is already current does not change the current row, so it needs a
    // signal of its own to choose the node again.
    connect(m_table, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit NodeChosen(m_model->NodeOfRow(index.row()));
    });
    // The selected node's row stays in view in the new order.
    connect(m_table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this] {
        const QModelIndex current = m_table->currentIndex();
        if (current.isValid())
            m_table->scrollTo(current);
        else
            m_table->scrollToTop();
    });
}

void CNodeTableWnd::LetGoOfContents() {
    // An empty plan instead of null, since the model dereferences what it is given.
    SetPlan(std::make_shared<const ParsedPlan>());
}

void CNodeTableWnd::SetPlan(std::shared_ptr<const ParsedPlan> plan) {
    m_settingCurrent = true;
    m_model->SetPlan(std::move(plan));
    QStringList reasons;
    // Reads the figures the model has just computed, so it has to follow the model's SetPlan.
    for (const std::u16string &reason : UnreconciledReasons(m_model->Figures()))
        reasons << QString::fromStdU16String(reason);
    m_unreconciled->setText(reasons.join(u'\n'));
    m_unreconciled->setVisible(!reasons.isEmpty());
    // The model comes back in tree order while the header still shows the earlier sort. Sorting
    // precedes the width measurement, which samples only part of the rows.
    SortAsHeaderShows(*m_model, *m_table->horizontalHeader());
    // Widths from the first rows only: the whole column would ask every node.
    m_table->horizontalHeader()->setResizeContentsPrecision(200);
    m_table->resizeColumnsToContents();
    m_settingCurrent = false;
}

void CNodeTableWnd::SetCurrentNode(NodeIndex node) {
    const int row = m_model->RowOfNode(node);
    // A node without a row leaves the current row where it was.
    if (row < 0)
        return;
    m_settingCurrent = true;
    ShowCurrentRow(*m_table, row);
    m_settingCurrent = false;
}

} // namespace vendrel
