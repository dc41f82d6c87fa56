#include "plan_tree_model.h"

#include "plan/format.h"

#include <algorithm>
#include <string_view>

namespace vendrel {

namespace {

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
    if (IsHighSurrogate(name[kept - 1]))
        --kept; // never split a character in two
    std::u16string shown(name.substr(0, kept));
    shown += u'\u2026';
    return FormatLabel(node, shown);
}

PlanTreeModel::PlanTreeModel(QObject *parent)
    : QAbstractItemModel(parent), m_plan(std::make_shared<const ParsedPlan>()) {}

void PlanTreeModel::Clear() {
    SetPlan(nullptr);
}

void PlanTreeModel::SetPlan(std::shared_ptr<const ParsedPlan> plan) {
    if (!plan)
        plan = std::make_shared<const ParsedPlan>();
    beginResetModel();
    m_plan.swap(plan);
    endResetModel();
    // `plan` now holds the old plan, which goes only after the views have let go of it.
}

QModelIndex PlanTreeModel::IndexOfNode(NodeIndex index) const {
    const auto count = static_cast<NodeIndex>(m_plan->nodes.size());
    if (!m_plan->HasRoot() || index < 0 || index >= count)
        return {};
    // A node has an item when its chain of parents ends at the root. The walk is bounded
    // by the node count, so a malformed chain cannot loop.
    NodeIndex node = index;
    for (NodeIndex steps = 0; node != m_plan->rootIndex; ++steps) {
        node = m_plan->nodes[static_cast<size_t>(node)].parentIndex;
        if (node < 0 || node >= count || steps >= count)
            return {};
    }
    return ItemInTree(index);
}

QModelIndex PlanTreeModel::ItemInTree(NodeIndex node) const {
    int row = 0;
    if (node != m_plan->rootIndex) {
        // Child lists are in increasing index order, so a node finds its row by halving.
        const ChildList siblings =
            m_plan->nodes[static_cast<size_t>(m_plan->nodes[static_cast<size_t>(node)].parentIndex)]
                .childIndices();
        row = static_cast<int>(std::lower_bound(siblings.begin(), siblings.end(), node) -
                               siblings.begin());
    }
    return createIndex(row, 0, static_cast<quintptr>(node));
}

NodeIndex PlanTreeModel::NodeOfIndex(const QModelIndex &index) const {
    if (!index.isValid() || index.model() != this)
        return -1;
    return static_cast<NodeIndex>(index.internalId());
}

// An explicit stack instead of recursion: a plan can be thousands of levels deep. Leaves
// never go on it, so a root over millions of scans costs one entry.
std::vector<NodeIndex> PlanTreeModel::InnerNodes() const {
    std::vector<NodeIndex> inner;
    if (!m_plan->HasRoot() ||
        m_plan->nodes[static_cast<size_t>(m_plan->rootIndex)].childIndices().empty())
        return inner;
    std::vector<NodeIndex> pending{m_plan->rootIndex};
    while (!pending.empty()) {
        const NodeIndex node = pending.back();
        pending.pop_back();
        inner.push_back(node);
        // invariant: child indices are valid and form a tree below the root, as the
        // parser builds them from the indentation.
        for (const NodeIndex child : m_plan->nodes[static_cast<size_t>(node)].childIndices())
            if (!m_plan->nodes[static_cast<size_t>(child)].childIndices().empty())
                pending.push_back(child);
    }
    return inner;
}

QModelIndex PlanTreeModel::index(int row, int column, const QModelIndex &parent) const {
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row == 0 && m_plan->HasRoot() ? ItemInTree(m_plan->rootIndex) : QModelIndex();
    const NodeIndex node = NodeOfIndex(parent);
    if (node < 0)
        return {};
    const ChildList children = m_plan->nodes[static_cast<size_t>(node)].childIndices();
    if (row >= static_cast<int>(children.size()))
        return {};
    return createIndex(row, 0, static_cast<quintptr>(children[static_cast<size_t>(row)]));
}

QModelIndex PlanTreeModel::parent(const QModelIndex &child) const {
    const NodeIndex node = NodeOfIndex(child);
    if (node < 0 || node == m_plan->rootIndex)
        return {};
    return ItemInTree(m_plan->nodes[static_cast<size_t>(node)].parentIndex);
}

int PlanTreeModel::rowCount(const QModelIndex &parent) const {
    if (!parent.isValid())
        return m_plan->HasRoot() ? 1 : 0;
    const NodeIndex node = NodeOfIndex(parent);
    if (parent.column() != 0 || node < 0)
        return 0;
    return static_cast<int>(m_plan->nodes[static_cast<size_t>(node)].childIndices().size());
}

int PlanTreeModel::columnCount(const QModelIndex &) const {
    return 1;
}

bool PlanTreeModel::hasChildren(const QModelIndex &parent) const {
    return rowCount(parent) > 0;
}

QVariant PlanTreeModel::data(const QModelIndex &index, int role) const {
    const NodeIndex node = NodeOfIndex(index);
    if (node < 0)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromStdU16String(
            FormatShownTreeLabel(m_plan->nodes[static_cast<size_t>(node)]));
    if (role == NodeIndexRole)
        return node;
    return {};
}

Qt::ItemFlags PlanTreeModel::flags(const QModelIndex &index) const {
    const NodeIndex node = NodeOfIndex(index);
    if (node < 0)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Without it, expanding the whole tree would store every leaf as expanded too: a
    // persistent index per node, which made a tree of millions of scans take seconds and
    // a gigabyte.
    if (m_plan->nodes[static_cast<size_t>(node)].childIndices().empty())
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

} // namespace vendrel
