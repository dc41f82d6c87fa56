// The read-only, sortable views of the tool windows: rows chosen whole, one at a time, a
// click on a column's header sorting by it.
#pragma once

#include <Qt>

class QAbstractItemModel;
class QHeaderView;
class QTableView;

namespace vendrel {

// A table of whole rows, one current at a time, not editable, on one line each, without
// row numbers; rows of one fixed height, since asking every row of a plan of 100,000
// nodes or a log of thousands of plans for its height takes seconds. It starts sorted by
// `column` in `order`.
void SetUpSortedTable(QTableView &table, int column, Qt::SortOrder order);

// Sorts the model's rows as the header shows, after the model was given new rows.
void SortAsHeaderShows(QAbstractItemModel &model, const QHeaderView &header);

// Makes the row the table's current and only selected row, scrolled into view.
void ShowCurrentRow(QTableView &table, int row);

} // namespace vendrel
