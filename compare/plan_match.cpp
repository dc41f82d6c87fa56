#include "plan_match.h"

#include <string_view>
#include <unordered_map>
#include <utility>

namespace vendrel {

namespace {

using KeyMap = std::unordered_map<std::u16string_view, std::vector<NodeIndex>>;
using KeyField = std::u16string_view NodeKey::*;

constexpr size_t kDirectSearchLimit = 8;
constexpr size_t kNone = static_cast<size_t>(-1);

class Matcher {
public:
    Matcher(const ParsedPlan &before, const ParsedPlan &after) : m_before(before), m_after(after) {
        m_result.afterOf.assign(before.nodes.size(), -1);
        m_result.beforeOf.assign(after.nodes.size(), -1);
        m_kind.assign(before.nodes.size(), MatchKind::Removed);
        m_beforeKeys = Keys(before);
        m_afterKeys = Keys(after);
    }

    PlanMatch Run() {
        if (!m_before.HasRoot() || !m_after.HasRoot()) {
            BuildRows();
            return std::move(m_result);
        }
        TryMatch(m_before.rootIndex, m_after.rootIndex);
        Descend();
        AnchorByName(&NodeKey::name);
        AnchorByName(&NodeKey::matchName);
        AnchorScansByObject(&NodeKey::object);
        AnchorScansByObject(&NodeKey::matchObject);
        Climb();
        BuildRows();
        return std::move(m_result);
    }

private:
    static std::vector<NodeKey> Keys(const ParsedPlan &plan) {
        std::vector<NodeKey> keys;
        if (!plan.HasRoot())
            return keys;
        keys.resize(plan.nodes.size());
        for (NodeIndex i = plan.rootIndex; i < static_cast<NodeIndex>(plan.nodes.size()); ++i)
            keys[i] = ReadNodeKey(plan, i);
        return keys;
    }

    NodeIndex BeforeEnd() const { return static_cast<NodeIndex>(m_before.nodes.size()); }
    NodeIndex AfterEnd() const { return static_cast<NodeIndex>(m_after.nodes.size()); }
    bool Free(NodeIndex b, NodeIndex a) const {
        return m_result.afterOf[b] < 0 && m_result.beforeOf[a] < 0;
    }

    // Matches the two nodes when they are the same node or the same step done another way,
    // and queues them so that their children are matched in turn.
    bool TryMatch(NodeIndex b, NodeIndex a) {
        if (!Free(b, a))
            return false;
        const MatchKind kind = CompareKeys(m_beforeKeys[b], m_afterKeys[a]);
        if (kind == MatchKind::Removed)
            return false;
        m_result.afterOf[b] = a;
        m_result.beforeOf[a] = b;
        m_kind[b] = kind;
        m_pending.emplace_back(b, a);
        return true;
    }

    // Under every matched pair, children match by their role line, then by their name in
    // order, then by their place among the plain children.
    void Descend() {
        while (!m_pending.empty()) {
            const auto [b, a] = m_pending.back();
            m_pending.pop_back();
            MatchChildren(b, a);
        }
    }

    void MatchChildren(NodeIndex b, NodeIndex a) {
        const ChildList beforeChildren = m_before.nodes[b].childIndices();
        const ChildList afterChildren = m_after.nodes[a].childIndices();
        if (beforeChildren.empty() || afterChildren.empty())
            return;
        // A plan run again keeps its children in place: pair those first, which leaves
        // nothing to search for in most comparisons.
        const size_t common = std::min(beforeChildren.size(), afterChildren.size());
        bool allPaired = beforeChildren.size() == afterChildren.size();
        for (size_t i = 0; i < common; ++i) {
            const NodeKey &x = m_beforeKeys[beforeChildren[i]];
            const NodeKey &y = m_afterKeys[afterChildren[i]];
            if (x.role == y.role && x.name == y.name)
                TryMatch(beforeChildren[i], afterChildren[i]);
            else
                allPaired = false;
        }
        if (allPaired)
            return;

        // By name first; then, for names that differ only in the number of a made-up alias
        // (partitions read among more or fewer others), by the name without that number.
        MatchChildrenBy(beforeChildren, afterChildren, &NodeKey::name);
        if (AnyAliasNumber(beforeChildren, m_beforeKeys) ||
            AnyAliasNumber(afterChildren, m_afterKeys))
            MatchChildrenBy(beforeChildren, afterChildren, &NodeKey::matchName);

        // Then the plain children still free by their place.
        m_plainBefore.clear();
        m_plainAfter.clear();
        for (NodeIndex child : beforeChildren)
            if (m_beforeKeys[child].role.empty())
                m_plainBefore.push_back(child);
        for (NodeIndex child : afterChildren)
            if (m_afterKeys[child].role.empty())
                m_plainAfter.push_back(child);
        const size_t plain = std::min(m_plainBefore.size(), m_plainAfter.size());
        for (size_t i = 0; i < plain; ++i)
            TryMatch(m_plainBefore[i], m_plainAfter[i]);
    }

    static bool AnyAliasNumber(const ChildList &children, const std::vector<NodeKey> &keys) {
        for (NodeIndex child : children)
            if (keys[child].matchName.size() != keys[child].name.size())
                return true;
        return false;
    }

    // A role child matches the other's child of that role; a plain child the first free
    // plain child of the same name (the key field given). Most nodes have one or two
    // children: those are searched directly. Wide ones (an Append over thousands of
    // partitions) get a map from each key to its first free child, the others of that key
    // chained on.
    void MatchChildrenBy(const ChildList &beforeChildren, const ChildList &afterChildren,
                         KeyField field) {
        const size_t count = afterChildren.size();
        const bool wide = count > kDirectSearchLimit;
        const auto keyOf = [field](const NodeKey &key) {
            return key.role.empty() ? key.*field : key.role;
        };
        std::unordered_map<std::u16string_view, size_t> first;
        std::vector<size_t> nextSame;
        if (wide) {
            first.reserve(count);
            nextSame.assign(count, kNone);
            for (size_t i = count; i-- > 0;) {
                if (m_result.beforeOf[afterChildren[i]] >= 0)
                    continue;
                const auto [at, inserted] =
                    first.try_emplace(keyOf(m_afterKeys[afterChildren[i]]), i);
                if (!inserted) {
                    nextSame[i] = at->second;
                    at->second = i;
                }
            }
        }
        for (NodeIndex child : beforeChildren) {
            if (m_result.afterOf[child] >= 0)
                continue;
            const NodeKey &key = m_beforeKeys[child];
            const auto fits = [&key, field](const NodeKey &other) {
                return key.role.empty() ? other.role.empty() && other.*field == key.*field
                                        : other.role == key.role;
            };
            if (!wide) {
                for (NodeIndex candidate : afterChildren)
                    if (m_result.beforeOf[candidate] < 0 && fits(m_afterKeys[candidate]) &&
                        TryMatch(child, candidate))
                        break;
                continue;
            }
            const auto found = first.find(keyOf(key));
            if (found == first.end())
                continue;
            size_t &at = found->second;
            while (at != kNone && m_result.beforeOf[afterChildren[at]] >= 0)
                at = nextSame[at];
            if (at != kNone && fits(m_afterKeys[afterChildren[at]]))
                TryMatch(child, afterChildren[at]);
        }
    }

    // Nodes that name an object (scans, CTE scans, function scans, modified tables) and
    // are still free match their namesakes anywhere in the other plan, in plan order: by
    // name, then by name without the number of a made-up alias.
    void AnchorByName(KeyField field) {
        KeyMap free;
        for (NodeIndex a = m_after.rootIndex; a < AfterEnd(); ++a)
            if (m_result.beforeOf[a] < 0 && !m_afterKeys[a].object.empty())
                free[m_afterKeys[a].*field].push_back(a);
        Anchor(free, [this, field](NodeIndex b) -> std::u16string_view {
            const NodeKey &key = m_beforeKeys[b];
            return key.object.empty() ? std::u16string_view() : key.*field;
        });
    }

    // A scan still free matches a free scan of the same relation and alias: the same
    // table read another way (Index Scan to Seq Scan); then without an alias's made-up number.
    void AnchorScansByObject(KeyField field) {
        KeyMap free;
        for (NodeIndex a = m_after.rootIndex; a < AfterEnd(); ++a)
            if (m_result.beforeOf[a] < 0 && m_afterKeys[a].family == NodeFamily::Scan &&
                !m_afterKeys[a].object.empty())
                free[m_afterKeys[a].*field].push_back(a);
        Anchor(free, [this, field](NodeIndex b) -> std::u16string_view {
            const NodeKey &key = m_beforeKeys[b];
            return key.family == NodeFamily::Scan ? key.*field : std::u16string_view();
        });
    }

    template <class KeyOf> void Anchor(KeyMap &free, KeyOf keyOf) {
        std::unordered_map<std::u16string_view, size_t> next;
        for (NodeIndex b = m_before.rootIndex; b < BeforeEnd(); ++b) {
            if (m_result.afterOf[b] >= 0)
                continue;
            const std::u16string_view key = keyOf(b);
            if (key.empty())
                continue;
            const auto found = free.find(key);
            if (found == free.end())
                continue;
            size_t &at = next[key];
            while (at < found->second.size() && m_result.beforeOf[found->second[at]] >= 0)
                ++at;
            if (at < found->second.size() && TryMatch(b, found->second[at]))
                Descend();
        }
    }

    // From every matched pair whose parents are both free, the parents match when they are
    // the same node or the same step done another way; children come before parents.
    void Climb() {
        for (NodeIndex b = BeforeEnd() - 1; b > m_before.rootIndex; --b) {
            const NodeIndex a = m_result.afterOf[b];
            if (a <= m_after.rootIndex)
                continue;
            if (TryMatch(m_before.nodes[b].parentIndex, m_after.nodes[a].parentIndex))
                Descend();
        }
    }

    void BuildRows() {
        std::vector<MatchRow> &rows = m_result.rows;
        const bool hasBefore = m_before.HasRoot();
        const bool hasAfter = m_after.HasRoot();
        std::vector<int32_t> beforeDepth(m_before.nodes.size(), 0);
        std::vector<int32_t> afterDepth(m_after.nodes.size(), 0);
        if (hasBefore)
            for (NodeIndex b = m_before.rootIndex + 1; b < BeforeEnd(); ++b)
                beforeDepth[b] = beforeDepth[m_before.nodes[b].parentIndex] + 1;
        if (hasAfter)
            for (NodeIndex a = m_after.rootIndex + 1; a < AfterEnd(); ++a)
                afterDepth[a] = afterDepth[m_after.nodes[a].parentIndex] + 1;

        // Each added node follows, in the after plan's order, a matched node or the start;
        // it goes after that node's row. Buckets by that before node (slot 0: the start).
        std::vector<NodeIndex> anchor(m_after.nodes.size(), -1);
        std::vector<uint32_t> start(m_before.nodes.size() + 2, 0);
        if (hasAfter)
            for (NodeIndex a = m_after.rootIndex; a < AfterEnd(); ++a) {
                if (m_result.beforeOf[a] >= 0)
                    continue;
                const NodeIndex previous = a - 1;
                anchor[a] = previous < m_after.rootIndex       ? -1
                            : m_result.beforeOf[previous] >= 0 ? m_result.beforeOf[previous]
                                                               : anchor[previous];
                ++start[anchor[a] + 2];
            }
        for (size_t i = 1; i < start.size(); ++i)
            start[i] += start[i - 1];
        std::vector<NodeIndex> added(start.back());
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        if (hasAfter)
            for (NodeIndex a = m_after.rootIndex; a < AfterEnd(); ++a)
                if (m_result.beforeOf[a] < 0)
                    added[fill[anchor[a] + 1]++] = a;

        const auto addFollowers = [&](NodeIndex slot) {
            for (uint32_t k = start[slot + 1]; k < start[slot + 2]; ++k)
                rows.push_back({-1, added[k], MatchKind::Added, afterDepth[added[k]]});
        };
        rows.reserve((hasBefore ? BeforeEnd() - m_before.rootIndex : 0) + added.size());
        addFollowers(-1);
        if (!hasBefore)
            return;
        for (NodeIndex b = m_before.rootIndex; b < BeforeEnd(); ++b) {
            rows.push_back({b, m_result.afterOf[b], m_kind[b], beforeDepth[b]});
            addFollowers(b);
        }
    }

    const ParsedPlan &m_before;
    const ParsedPlan &m_after;
    std::vector<NodeKey> m_beforeKeys;
    std::vector<NodeKey> m_afterKeys;
    std::vector<MatchKind> m_kind; // per before node
    std::vector<std::pair<NodeIndex, NodeIndex>> m_pending;
    // Scratch of MatchChildren, kept to spare two allocations per node.
    std::vector<NodeIndex> m_plainBefore;
    std::vector<NodeIndex> m_plainAfter;
    PlanMatch m_result;
};

} // namespace

PlanMatch MatchPlans(const ParsedPlan &before, const ParsedPlan &after) {
    return Matcher(before, after).Run();
}

std::u16string_view MatchKindName(MatchKind kind) {
    switch (kind) {
    case MatchKind::Same:
        return u"same";
    case MatchKind::Changed:
        return u"changed";
    case MatchKind::Removed:
        return u"removed";
    case MatchKind::Added:
        return u"added";
    }
    return u"";
}

} // namespace vendrel
