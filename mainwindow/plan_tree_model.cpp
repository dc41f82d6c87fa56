/*
 * Answers a view's questions about the tree straight from the plan's nodes, helped by two side
 * arrays that hold each node's parent and row. SetPlan fills the arrays in one walk from the root.
 * An item carries its node index as internal id, so index, parent and data get from item to node
 * without a search. Labels are not stored: data formats one on each request, cutting a very long
 * name first.
 */
#include "plan_tree_model.h"

#include "plan/format.h"

#include <string_view>

namespace vendrel {

namespace {

// The name comes separately from the node so that the full label and the cut one share the same
// two formats.
std::u16string FormatLabel(const PlanNode &node, std::u16string_view name) {
    if (node.hasActual)
        return Format(u"%s  [%.1f ms / rows=%lld]", name, node.actualTotalMs, node.actualRows);
    return Format(u"%s  [推定rows=%lld]", name, node.planRows);
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

} // namespace

std::u16string FormatTreeLabel(const PlanNode &node) {
    return FormatLabel(node, node.name());
}

std::u16string FormatShownTreeLabel(const PlanNode &node) {
    const std::u16string_view name = node.name();
    if (name.size() <= kMaxShownNameChars)
        return FormatLabel(node, name);
    size_t kept = kMaxShownNameChars;
    // With a limit of 4096, a high surrogate at position 4095 has its low half at 4096, just past
    // the cut, so 4095 units are kept instead.
    if (IsHighSurrogate(name[kept - 1]))
        --kept; // never split a character in two
    std::u16string shown(name.substr(0, kept));
    shown += u'\u2026';
    return FormatLabel(node, shown);
}

PlanTreeModel::PlanTreeModel(QObject *parent) : QAbstractItemModel(parent) {}

void PlanTreeModel::Clear() {
    // The pointer and both arrays change inside one reset. Indexes handed out earlier hold node
    // numbers of the old plan, and the reset tells views to drop them.
    beginResetModel();
    m_plan = nullptr;
    m_parentOf.clear();
    m_rowOf.clear();
    endResetModel();
}

void PlanTreeModel::SetPlan(const ParsedPlan &plan) {
    beginResetModel();
    m_plan = &plan;
    // Nodes the walk does not reach keep row -1 and so have no item. The root keeps parent -1,
    // which parent() turns into an invalid index, Qt's sign for a top-level item.
    m_parentOf.assign(plan.nodes.size(), -1);
    m_rowOf.assign(plan.nodes.size(), -1);
    if (plan.HasRoot())
        AddTreeItems(plan.rootIndex);
    endResetModel();
}

// Gives the root and every node below it an item. An explicit stack instead of recursion:
// a plan can be thousands of levels deep.
void PlanTreeModel::AddTreeItems(NodeIndex rootIndex) {
    m_rowOf[rootIndex] = 0;
    std::vector<NodeIndex> pending{rootIndex};
    while (!pending.empty()) {
        const NodeIndex parent = pending.back();
        pending.pop_back();
        const auto &children = m_plan->nodes[parent].childIndices();
        for (size_t row = 0; row < children.size(); ++row) {
            // invariant: child indices are valid and form a tree below the root, as the
            // parser builds them from the indentation.
            const NodeIndex child = children[row];
            // The row is the position in childIndices, the same number index() puts into its
            // items, so both ways of making an index for a node agree. The order in which the
            // stack is emptied does not affect it.
            m_parentOf[child] = parent;
            m_rowOf[child] = static_cast<int32_t>(row);
            pending.push_back(child);
        }
    }
}

QModelIndex PlanTreeModel::IndexOfNode(NodeIndex index) const {
    // The range test must come before m_rowOf is read: parent() passes -1 for the root, and after
    // Clear the array is empty, so no index is in range.
    if (index < 0 || index >= static_cast<NodeIndex>(m_rowOf.size()) || m_rowOf[index] < 0)
        return {};
    return createIndex(m_rowOf[index], 0, static_cast<quintptr>(index));
}

NodeIndex PlanTreeModel::NodeOfIndex(const QModelIndex &index) const {
    // The internal id of another model's index would not be one of our node numbers.
    if (!index.isValid() || index.model() != this)
        return -1;
    return static_cast<NodeIndex>(index.internalId());
}

QModelIndex PlanTreeModel::index(int row, int column, const QModelIndex &parent) const {
    if (!m_plan || column != 0 || row < 0)
        return {};
    // The root is the single top-level item, at row 0. For a plan without a root no row was filled
    // in, so IndexOfNode returns an invalid index.
    if (!parent.isValid())
        return row == 0 ? IndexOfNode(m_plan->rootIndex) : QModelIndex();
    const auto &children = m_plan->nodes[NodeOfIndex(parent)].childIndices();
    if (row >= static_cast<int>(children.size()))
        return {};
    return createIndex(row, 0, static_cast<quintptr>(children[row]));
}

QModelIndex PlanTreeModel::parent(const QModelIndex &child) const {
    const NodeIndex node = NodeOfIndex(child);
    if (node < 0)
        return {};
    return IndexOfNode(m_parentOf[node]);
}

int PlanTreeModel::rowCount(const QModelIndex &parent) const {
    if (!m_plan)
        return 0;
    if (!parent.isValid())
        return m_plan->HasRoot() ? 1 : 0;
    // By Qt's convention only items in column 0 have children.
    if (parent.column() != 0)
        return 0;
    return static_cast<int>(m_plan->nodes[NodeOfIndex(parent)].childIndices().size());
}

int PlanTreeModel::columnCount(const QModelIndex &) const {
    return 1;
}

bool PlanTreeModel::hasChildren(const QModelIndex &parent) const {
    return rowCount(parent) > 0;
}

QVariant PlanTreeModel::data(const QModelIndex &index, int role) const {
    const NodeIndex node = NodeOfIndex(index);
    if (node < 0 || !m_plan)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromStdU16String(FormatShownTreeLabel(m_plan->nodes[node]));
    if (role == NodeIndexRole)
        return node;
    return {};
}

Qt::ItemFlags PlanTreeModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace vendrel
