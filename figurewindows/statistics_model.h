// The statistics as a tree model: one top-level row per group (node type, relation, index,
// function or CTE), which opens to list the group's nodes. Groups sort by any column with
// the analysis's own order; a group's nodes stay in tree order.
#pragma once

#include "analysis/node_figures.h"
#include "analysis/plan_statistics.h"
#include "plan/plan_model.h"

#include <QAbstractItemModel>

#include <memory>
#include <vector>

namespace vendrel {

class StatisticsModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The columns, in GroupColumn's order.
    enum Column { kKind, kName, kCount, kExclusiveMs, kPercent, kRows, kSharedHit, kSharedRead };
    static constexpr int kColumnCount = kSharedRead + 1;

    explicit StatisticsModel(QObject *parent = nullptr);

    // The plan's groups, largest exclusive time first.
    void SetPlan(std::shared_ptr<const ParsedPlan> plan, const PlanFigures &figures);

    // The node a row shows, or -1 for a group's row.
    NodeIndex NodeOf(const QModelIndex &index) const;
    // The group row of the given kind and name (as shown), or an invalid index.
    QModelIndex GroupRow(GroupKind kind, const QString &name) const;

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    QVariant GroupData(size_t group, int column) const;
    QVariant NodeData(NodeIndex node, int column) const;

    std::shared_ptr<const ParsedPlan> m_plan = std::make_shared<const ParsedPlan>();
    PlanFigures m_figures;
    // A group's rows and buffers are summed from its nodes when shown: a plan of a hundred
    // thousand partitions has as many groups.
    PlanStatistics m_statistics;
    std::vector<size_t> m_order; // row -> group
    std::vector<int> m_rowOf;    // group -> row
};

} // namespace vendrel
