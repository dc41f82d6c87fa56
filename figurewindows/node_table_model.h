// The node table as a table model: one row per node, first in tree order with indented
// names, then in the order of any column. The figures are the analysis's own (PlanFigures
// and the node columns); a sort reorders a permutation of node indices, never the figures.
#pragma once

#include "analysis/node_columns.h"
#include "analysis/node_figures.h"
#include "plan/plan_model.h"
#include "toolwindow/row_order_model.h"

#include <memory>
#include <vector>

namespace vendrel {

// How hot a cell is: 0 (not coloured) to 3. A time share above 10, 50 and 90 percent, a
// misestimate factor above 10, 100 and 1000.
int ShareBand(double percent);
int MisestimateBand(double factor);

class NodeTableModel : public RowOrderModel {
    Q_OBJECT
public:
    // The first column, the node's name; the others are the plan's non-empty NodeColumns.
    static constexpr int kNameColumn = 0;

    explicit NodeTableModel(QObject *parent = nullptr);

    // The plan's rows, in tree order. A column no node has a value in is left out, and so
    // is a counter (blocks, I/O, WAL, heap fetches, removed rows) that is 0 for every node.
    void SetPlan(std::shared_ptr<const ParsedPlan> plan);

    // The node shown in a row, and the row showing a node; -1 when there is none.
    NodeIndex NodeOfRow(int row) const { return ItemOfRow(row); }
    int RowOfNode(NodeIndex node) const { return RowOfItem(node); }
    // The figures the rows show: the table says why, where they add up to more than the
    // execution time.
    const PlanFigures &Figures() const { return m_figures; }
    // The view's column showing a NodeColumn, or -1 while it is hidden.
    int ColumnOf(NodeColumn column) const;

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // The name column sorts in tree order; the others by value, nodes without one last and
    // equal values in tree order, in either direction.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    QString CellText(NodeIndex node, int column) const;
    int CellBand(NodeIndex node, int column) const;
    QString MarkTip(NodeIndex node) const;

    double Value(NodeIndex node, size_t shown) const;

    std::shared_ptr<const ParsedPlan> m_plan = std::make_shared<const ParsedPlan>();
    PlanFigures m_figures;
    std::vector<NodeColumn> m_columns; // view column - 1 -> NodeColumn
    // A cell's figure is read from the node when shown; only the counters whose exclusive
    // values need the whole plan are held, per node, for the shown ones among them.
    std::vector<int> m_heldSlot;             // per shown column: in m_held, or -1
    std::vector<std::vector<double>> m_held; // per held column, per node
};

} // namespace vendrel
