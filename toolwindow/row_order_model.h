// A table model that shows its items (plans, nodes) in rows through a permutation: a sort
// reorders the permutation, never the items, and the view's current and selected rows
// stay on the items they showed, wherever those move.
#pragma once

#include <QAbstractTableModel>

#include <cstddef>
#include <vector>

namespace vendrel {

class RowOrderModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;

protected:
    // The item shown in a row and the row showing an item; -1 when there is none.
    int ItemOfRow(int row) const;
    int RowOfItem(int item) const;
    // `count` items, each in the row of its own number. Call it between beginResetModel
    // and endResetModel.
    void ResetOrder(size_t count);
    // Shows the items in `order` (row -> item, a permutation of them all), telling the
    // views the layout changed and moving their current and selected rows with the items.
    void ShowInOrder(std::vector<int> order);

private:
    std::vector<int> m_order; // row -> item
    std::vector<int> m_rowOf; // item -> row
};

} // namespace vendrel
