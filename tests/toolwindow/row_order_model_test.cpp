// The tool windows' row order: a sort moves the view's current and selected rows with
// the items they showed.
#include "toolwindow/row_order_model.h"

#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QTableView>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace vendrel {
namespace {

// Items are numbers, shown as themselves in two columns; the sort orders them by value.
class NumbersModel : public RowOrderModel {
public:
    // The values must be in m_values before the body runs, because ResetOrder takes the number of
    // items from them. The order is set between the begin and end calls, so a view never sees it
    // half changed.
    explicit NumbersModel(std::vector<int> values) : m_values(std::move(values)) {
        beginResetModel();
        ResetOrder(m_values.size());
        endResetModel();
    }
    int Item(int row) const { return ItemOfRow(row); }
    int Row(int item) const { return RowOfItem(item); }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : 2;
    }
    // ItemOfRow answers -1 for a row outside the items, so the check on item must come before
    // m_values is indexed.
    QVariant data(const QModelIndex &index, int role) const override {
        const int item = ItemOfRow(index.row());
        return role == Qt::DisplayRole && item >= 0 ? QVariant(m_values[item]) : QVariant();
    }
    // The column is ignored, as both show the same number. The values stay put and only item
    // numbers are sorted: 30, 10, 50, 20, 40 ascending gives the items 1, 3, 0, 4, 2, one for each
    // row from the top. Equal values keep their item order in both directions.
    void sort(int, Qt::SortOrder order) override {
        std::vector<int> items(m_values.size());
        std::iota(items.begin(), items.end(), 0);
        std::stable_sort(items.begin(), items.end(), [&](int a, int b) {
            return order == Qt::AscendingOrder ? m_values[a] < m_values[b]
                                               : m_values[a] > m_values[b];
        });
        ShowInOrder(std::move(items));
    }

private:
    std::vector<int> m_values;
};

TEST(RowOrderModel, TheCurrentRowAndAnyHeldIndexStayOnTheirItemsThroughASort) {
    NumbersModel model({30, 10, 50, 20, 40});
    QTableView view;
    view.setModel(&model);
    view.selectionModel()->setCurrentIndex(model.index(3, 1), QItemSelectionModel::ClearAndSelect |
                                                                  QItemSelectionModel::Rows);
    // The view knows nothing of this index, so only the model can move it. Item 4, the 40, goes to
    // row 3 ascending and to row 1 descending, while the current item 3 goes to row 1 and then
    // back to row 3.
    const QPersistentModelIndex held = model.index(4, 0);

    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        model.sort(0, order);
        const QModelIndex current = view.currentIndex();
        EXPECT_EQ(model.Item(current.row()), 3);
        EXPECT_EQ(current.column(), 1);
        EXPECT_EQ(current.data().toInt(), 20);
        EXPECT_TRUE(view.selectionModel()->isRowSelected(current.row(), QModelIndex()));
        // Exactly one selected row shows that the selection moved and left nothing behind on the
        // old row.
        EXPECT_EQ(view.selectionModel()->selectedRows().size(), 1);
        EXPECT_EQ(held.data().toInt(), 40);
        EXPECT_EQ(model.Row(4), held.row());
    }
    // The descending sort ran last, so 50 is on top. Row 5 and item -1 lie just outside the five
    // items.
    EXPECT_EQ(model.index(0, 0).data().toInt(), 50);
    EXPECT_EQ(model.Item(5), -1);
    EXPECT_EQ(model.Row(-1), -1);
}

} // namespace
} // namespace vendrel
