/*
 * Sets up a Qt table view for header sorting and moves its current row. The header's sort
 * indicator is the shared state: set-up writes it and a later re-sort reads it back.
 */
#include "sorted_table.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTableView>

namespace vendrel {

void SetUpSortedTable(QTableView &table, int column, Qt::SortOrder order) {
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::SingleSelection);
    table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    table.setWordWrap(false);
    table.verticalHeader()->hide();
    table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The indicator goes first because enabling sorting sorts at once by whatever the header
    // shows.
    table.horizontalHeader()->setSortIndicator(column, order);
    table.setSortingEnabled(true);
}

void SortAsHeaderShows(QAbstractItemModel &model, const QHeaderView &header) {
    model.sort(header.sortIndicatorSection(), header.sortIndicatorOrder());
}

void ShowCurrentRow(QTableView &table, int row) {
    // The table needs its model by now; without one, model() is null.
    const QModelIndex index = table.model()->index(row, 0);
    table.selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
    table.scrollTo(index);
}

} // namespace vendrel
