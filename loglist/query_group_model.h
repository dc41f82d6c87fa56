// A log's entries grouped by query as a table model: one row per group, sortable by every
// column. A group whose query did not parse is marked: its entries were put together by
// their normalised text alone.
#pragma once

#include "logs/query_groups.h"
#include "toolwindow/row_order_model.h"

#include <vector>

namespace vendrel {

class QueryGroupModel : public RowOrderModel {
    Q_OBJECT
public:
    enum Column { kQuery, kCount, kTotal, kMean, kMax, kSlowest, kColumnCount };

    explicit QueryGroupModel(QObject *parent = nullptr);

    void SetGroups(std::vector<QueryGroup> groups);
    // The group a row shows; null when there is none.
    const QueryGroup *GroupOfRow(int row) const;

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    std::vector<QueryGroup> m_groups;
};

} // namespace vendrel
