// The plan tree as an item model over a shared, immutable ParsedPlan: one item per node
// of the root's subtree, children in plan order, labels formatted when the view asks for
// them. The model holds the plan it shows, so no view can outlive its data, and it builds
// nothing per node: a plan of millions of nodes costs it nothing until the view asks.
#pragma once

#include "plan/plan_model.h"

#include <QAbstractItemModel>

#include <memory>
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

    // Shows an empty plan: no items.
    void Clear();
    // Shows the subtree of plan->rootIndex, holding the plan until the next Clear or
    // SetPlan; a null plan is an empty one.
    void SetPlan(std::shared_ptr<const ParsedPlan> plan);
    // The plan shown; never null.
    const std::shared_ptr<const ParsedPlan> &Plan() const { return m_plan; }

    // The item of a node, or an invalid index for a node outside the root's subtree.
    QModelIndex IndexOfNode(NodeIndex index) const;
    // The node of an item, or -1.
    NodeIndex NodeOfIndex(const QModelIndex &index) const;
    // The nodes of the root's subtree that have children, every parent before its
    // children: the items a fully expanded tree expands.
    std::vector<NodeIndex> InnerNodes() const;
    // The item of a node known to be in the root's subtree, such as InnerNodes gives:
    // without IndexOfNode's walk up to the root.
    QModelIndex ItemInTree(NodeIndex node) const;

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // A leaf says it never has children: a view then keeps no expansion state for it.
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    std::shared_ptr<const ParsedPlan> m_plan;
};

} // namespace vendrel
