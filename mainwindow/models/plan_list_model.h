// The plan list's rows as a table model: one row per plan, sortable by every column.
// Sorting reorders an index, never the rows themselves, so a plan keeps its number.
#pragma once

#include "formats/plan_list.h"

#include <QAbstractTableModel>

#include <vector>

namespace vendrel {

class PlanListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kNumber, kDuration, kNodes, kRoot, kQuery, kColumnCount };

    explicit PlanListModel(QObject *parent = nullptr);

    void SetRows(std::vector<PlanListRow> rows);
    const std::vector<PlanListRow> &Rows() const { return m_rows; }

    // The plan (its position in input order) shown in a row, and the row showing a plan;
    // -1 when there is none.
    int PlanOfRow(int row) const;
    int RowOfPlan(int plan) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Numbers sort as numbers; a plan without a time sorts before every time. Plans that
    // compare equal keep their input order, in either direction.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    std::vector<PlanListRow> m_rows;
    std::vector<int> m_order; // row -> plan
    std::vector<int> m_rowOf; // plan -> row
};

} // namespace vendrel
