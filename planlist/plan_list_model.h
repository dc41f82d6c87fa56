// The plan list's rows as a table model: one row per plan, sortable by every column.
// Sorting reorders an index, never the rows themselves, so a plan keeps its number.
#pragma once

#include "formats/plan_list.h"
#include "toolwindow/row_order_model.h"

#include <vector>

namespace vendrel {

class PlanListModel : public RowOrderModel {
    Q_OBJECT
public:
    enum Column { kNumber, kDuration, kNodes, kRoot, kQuery, kColumnCount };

    explicit PlanListModel(QObject *parent = nullptr);

    void SetRows(std::vector<PlanListRow> rows);
    const std::vector<PlanListRow> &Rows() const { return m_rows; }

    // The plan (its position in input order) shown in a row, and the row showing a plan;
    // -1 when there is none.
    int PlanOfRow(int row) const { return ItemOfRow(row); }
    int RowOfPlan(int plan) const { return RowOfItem(plan); }

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Numbers sort as numbers; a plan without a time sorts before every time. Plans that
    // compare equal keep their input order, in either direction.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    std::vector<PlanListRow> m_rows;
};

} // namespace vendrel
