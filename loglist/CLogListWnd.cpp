/*
 * Shows a log in two sorted tables, one of its entries and one of its query groups. SetLog hands
 * the log to both models and ends in ApplyFilter, which also runs when a filter field changes: it
 * reads the fields, refills and sorts the entry model and marks the current entry again. The
 * groups do not follow the filter. A row picked in either table leaves as EntryChosen with an
 * index into the log. m_settingCurrent is raised around the sorting and marking done by code, so
 * that the tables' selection signals are not taken for a choice.
 */
#include "CLogListWnd.h"

#include "log_filter_row.h"
#include "log_list_model.h"
#include "logs/log_filter.h"
#include "query_group_model.h"
#include "toolwindow/sorted_table.h"

#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace vendrel {

namespace {

constexpr char16_t kTitle[] = u"プラン一覧";

QTableView *MakeTable(QWidget *parent, QAbstractItemModel *model, int column, Qt::SortOrder order) {
    auto *table = new QTableView(parent);
    table->setModel(model);
    SetUpSortedTable(*table, column, order);
    // A new order starts at its first row, not at the rows that stood where the old ones were.
    QObject::connect(table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, table,
                     &QTableView::scrollToTop);
    return table;
}

} // namespace

CLogListWnd::CLogListWnd(QWidget *owner) : CToolWnd(owner, QString::fromUtf16(kTitle)) {
    m_model = new LogListModel(this);
    m_groupModel = new QueryGroupModel(this);
    m_tabs = new QTabWidget(this);

    auto *listPage = new QWidget(m_tabs);
    m_filterRow = new LogFilterRow(listPage);
    m_table = MakeTable(listPage, m_model, LogListModel::kNumber, Qt::AscendingOrder);
    // The query column takes the spare width, so the last column must give up its own stretching.
    m_table->horizontalHeader()->setStretchLastSection(false);
    m_table->horizontalHeader()->setSectionResizeMode(LogListModel::kQuery, QHeaderView::Stretch);
    auto *listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(m_filterRow);
    listLayout->addWidget(m_table);
    m_tabs->addTab(listPage, QStringLiteral("一覧"));

    m_groupTable = MakeTable(m_tabs, m_groupModel, QueryGroupModel::kTotal, Qt::DescendingOrder);
    m_groupTable->horizontalHeader()->setStretchLastSection(false);
    m_groupTable->horizontalHeader()->setSectionResizeMode(QueryGroupModel::kQuery,
                                                           QHeaderView::Stretch);
    m_tabs->addTab(m_groupTable, QStringLiteral("クエリ別"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    resize(760, 420);

    connect(m_filterRow, &LogFilterRow::Changed, this, &CLogListWnd::ApplyFilter);
    // setModel made this selection model; calling setModel again would put a new one in its place,
    // without this connection.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (!m_settingCurrent && current.isValid())
                    emit EntryChosen(m_model->EntryOfRow(current.row()));
            });
    // Activating the row that is already current fires no currentRowChanged; this lets the user
    // choose that entry again.
    connect(m_table, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit EntryChosen(m_model->EntryOfRow(index.row()));
    });
    const auto chooseGroup = [this](const QModelIndex &index) {
        // With slowest 12 the signal carries index 11; with 0 it is not sent.
        const QueryGroup *group = index.isValid() ? m_groupModel->GroupOfRow(index.row()) : nullptr;
        // The group's slowest entry is counted from 1; a group with no timed entry has none.
        if (!m_settingCurrent && group && group->slowest > 0)
            emit EntryChosen(static_cast<int>(group->slowest) - 1);
    };
    connect(m_groupTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            chooseGroup);
    connect(m_groupTable, &QAbstractItemView::activated, this, chooseGroup);
}

void CLogListWnd::SetLog(std::shared_ptr<const LogIndex> log,
                         std::shared_ptr<const LogTextOrder> textOrder) {
    m_log = std::move(log);
    // The entries go first: the model drops its text order when the log changes, so an order set
    // before this call would be lost.
    m_model->SetEntries(m_log, {});
    m_model->SetTextOrder(std::move(textOrder));
    // An index into the old log means nothing in the new one; with -1 ApplyFilter marks no row.
    m_currentEntry = -1;
    m_filterRow->Clear();
    m_settingCurrent = true;
    m_groupModel->SetGroups(m_log ? m_log->QueryGroups() : std::vector<QueryGroup>());
    SortAsHeaderShows(*m_groupModel, *m_groupTable->horizontalHeader());
    m_settingCurrent = false;
    // Clear sent no Changed, so the list is filled here, once the log and the fields are both set.
    // The widths are measured after it, when there are rows to measure.
    ApplyFilter();
    m_table->resizeColumnToContents(LogListModel::kNumber);
    m_table->resizeColumnToContents(LogListModel::kDuration);
    m_table->resizeColumnToContents(LogListModel::kNodes);
    m_table->resizeColumnToContents(LogListModel::kTime);
    m_table->resizeColumnToContents(LogListModel::kProcess);
    m_groupTable->resizeColumnToContents(QueryGroupModel::kCount);
}

void CLogListWnd::ApplyFilter() {
    m_settingCurrent = true;
    if (!m_log) {
        m_model->SetEntries(nullptr, {});
        m_filterRow->ShowCount(0, 0);
    } else {
        const LogEntryFilter filter = m_filterRow->Read(*m_log);
        m_model->SetEntries(m_log, FilterLogEntries(*m_log, filter));
        SortAsHeaderShows(*m_model, *m_table->horizontalHeader());
        m_filterRow->ShowCount(m_model->ShownCount(), m_log->Entries().size());
    }
    m_settingCurrent = false;
    // The shown entry stays marked while the filter lets it through.
    SetCurrentEntry(m_currentEntry);
}

void CLogListWnd::SetCurrentEntry(int entry) {
    // Kept even when no row shows the entry, so that a later, looser filter can mark it again.
    m_currentEntry = entry;
    const int row = m_model->RowOfEntry(entry);
    if (row < 0)
        return;
    // Making the row current fires currentRowChanged, which would otherwise send EntryChosen for
    // this entry.
    m_settingCurrent = true;
    ShowCurrentRow(*m_table, row);
    m_settingCurrent = false;
}

int CLogListWnd::EntryBefore(int entry) const {
    const int row = m_model->RowOfEntry(entry);
    return row > 0 ? m_model->EntryOfRow(row - 1) : -1;
}

int CLogListWnd::EntryAfter(int entry) const {
    const int row = m_model->RowOfEntry(entry);
    // A hidden entry has row -1, so row + 1 is 0, the first row.
    return m_model->EntryOfRow(row + 1);
}

} // namespace vendrel
