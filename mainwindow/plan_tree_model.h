// The plan tree as an item model over the main window's ParsedPlan: one item per node
// below the root, children in plan order, labels formatted when the view asks for them.
// It builds nothing per node beyond two integers, so a plan of 300k nodes costs little.
#pragma once

#include "plan/plan_model.h"

#include <QAbstractItemModel>

#include <string>
#include <vector>

namespace vendrel {

// "%s  [%.1f ms / rows=%lld]" for a node with measured figures, else "%s  [推定rows=%lld]".
std::u16string FormatTreeLabel(const PlanNode &node);

// Names longer than this are cut in the shown label: a view lays out every character of
// a label it measures or paints, and no tree is wide enough to show more.
inline constexpr size_t kMaxShownNameChars = 4096;

// The label as the tree shows it: FormatTreeLabel, except that a name longer than
// kMaxShownNameChars keeps only its start, followed by "…", before the figures.
std::u16string FormatShownTreeLabel(const PlanNode &node);

class PlanTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The node index of an item, as its item data.
    static constexpr int NodeIndexRole = Qt::UserRole;

    explicit PlanTreeModel(QObject *parent = nullptr);

    // Removes every item; the model then refers to no plan.
    void Clear();
    // Shows the subtree of plan.rootIndex. The plan must stay alive and unchanged until
    // the next Clear or SetPlan.
    void SetPlan(const ParsedPlan &plan);

    // The item of a node, or an invalid index for a node outside the root's subtree.
    QModelIndex IndexOfNode(NodeIndex index) const;
    // The node of an item, or -1.
    NodeIndex NodeOfIndex(const QModelIndex &index) const;

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void AddTreeItems(NodeIndex rootIndex);

    const ParsedPlan *m_plan = nullptr;
    // Per node: its parent in the tree (-1 for the root) and its row under that parent;
    // a row of -1 means the node has no item.
    std::vector<NodeIndex> m_parentOf;
    std::vector<int32_t> m_rowOf;
};

} // namespace vendrel
