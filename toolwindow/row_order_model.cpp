/*
 * Maps the rows of a flat list to items and back, so that the items can be shown in another order
 * without being moved. m_order and m_rowOf are inverse permutations of equal size, which
 * ResetOrder sets up and ShowInOrder rewrites together.
 */
#include "row_order_model.h"

#include <numeric>
#include <utility>

namespace vendrel {

int RowOrderModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_order.size());
}

int RowOrderModel::ItemOfRow(int row) const {
    return row >= 0 && row < static_cast<int>(m_order.size()) ? m_order[static_cast<size_t>(row)]
                                                              : -1;
}

int RowOrderModel::RowOfItem(int item) const {
    return item >= 0 && item < static_cast<int>(m_rowOf.size()) ? m_rowOf[static_cast<size_t>(item)]
                                                                : -1;
}

void RowOrderModel::ResetOrder(size_t count) {
    // New vectors rather than resized ones: a list of millions of items gives its memory
    // back when the next one is short.
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    m_rowOf = std::vector<int>(order);
    m_order = std::move(order);
}

// The order must name each item of the last ResetOrder exactly once, as its values index m_rowOf
// unchecked. With {2, 0, 1}, m_rowOf becomes {1, 2, 0}.
void RowOrderModel::ShowInOrder(std::vector<int> order) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after the signal, whose receivers may still create persistent indexes, and before
    // m_order changes, since only the old order tells which item an index stands for.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> itemOfPersistent;
    itemOfPersistent.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex &index : before)
        itemOfPersistent.push_back(ItemOfRow(index.row()));

    m_order = std::move(order);
    for (size_t row = 0; row < m_order.size(); ++row)
        m_rowOf[static_cast<size_t>(m_order[row])] = static_cast<int>(row);

    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype k = 0; k < before.size(); ++k)
        after.push_back(
            index(RowOfItem(itemOfPersistent[static_cast<size_t>(k)]), before[k].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace vendrel
