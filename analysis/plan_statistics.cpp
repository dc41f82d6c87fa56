#include "analysis/plan_statistics.h"

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>
#include <tuple>

namespace vendrel {

namespace {

std::u16string_view FirstWord(std::u16string_view text) {
    return text.substr(0, text.find(u' '));
}

// Scans whose "on" names something other than a relation.
bool ScansNoRelation(std::u16string_view type) {
    return type.ends_with(u"Subquery Scan") || type.ends_with(u"Values Scan") ||
           type.ends_with(u"WorkTable Scan") || type.ends_with(u"Named Tuplestore Scan") ||
           type.ends_with(u"Result");
}

} // namespace

std::u16string_view GroupKindName(GroupKind kind) {
    switch (kind) {
    case GroupKind::Relation:
        return u"relation";
    case GroupKind::Index:
        return u"index";
    case GroupKind::Function:
        return u"function";
    case GroupKind::NodeType:
        break;
    }
    return u"node_type";
}

NodeTargets TargetsOf(std::u16string_view name) {
    NodeTargets targets;
    constexpr std::u16string_view kUsing = u" using ";
    constexpr std::u16string_view kOn = u" on ";
    if (const size_t at = name.find(kUsing); at != std::u16string_view::npos) {
        targets.type = name.substr(0, at);
        const std::u16string_view rest = name.substr(at + kUsing.size());
        targets.index = FirstWord(rest);
        if (const size_t on = rest.find(kOn); on != std::u16string_view::npos)
            targets.relation = FirstWord(rest.substr(on + kOn.size()));
        return targets;
    }
    const size_t on = name.find(kOn);
    if (on == std::u16string_view::npos) {
        targets.type = name;
        return targets;
    }
    targets.type = name.substr(0, on);
    const std::u16string_view target = FirstWord(name.substr(on + kOn.size()));
    if (targets.type.ends_with(u"Bitmap Index Scan")) {
        targets.index = target;
    } else if (targets.type.ends_with(u"Function Scan")) {
        targets.function = target;
    } else if (targets.type.ends_with(u"CTE Scan")) {
        targets.function = target;
        targets.cte = true;
    } else if (!ScansNoRelation(targets.type)) {
        targets.relation = target;
    }
    return targets;
}

std::u16string GroupName(const StatisticsGroup &group) {
    return group.cte ? u"CTE " + std::u16string(group.name) : std::u16string(group.name);
}

PlanStatistics BuildPlanStatistics(const ParsedPlan &plan, const PlanFigures &figures) {
    PlanStatistics statistics;
    if (figures.nodes.size() != plan.nodes.size())
        return statistics;
    struct Key {
        GroupKind kind;
        bool cte;
        std::u16string_view name;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key &key) const {
            return std::hash<std::u16string_view>()(key.name) * 31 +
                   static_cast<size_t>(key.kind) * 2 + (key.cte ? 1 : 0);
        }
    };
    std::vector<StatisticsGroup> groups;
    groups.reserve(plan.nodes.size() + 64);
    // The groups by key, open addressed: a slot holds a group's position + 1, 0 when free,
    // and there are always at least twice as many slots as groups. A plan of a hundred
    // thousand relations makes as many groups, which a node-based map allocates one by one.
    std::vector<size_t> hashes;
    hashes.reserve(groups.capacity());
    std::vector<uint32_t> slots(std::bit_ceil(std::max<size_t>(64, plan.nodes.size() * 2 + 2)));
    const auto place = [&slots](size_t hash, uint32_t group) {
        const size_t mask = slots.size() - 1;
        size_t at = hash & mask;
        while (slots[at] != 0)
            at = (at + 1) & mask;
        slots[at] = group + 1;
    };
    const auto findOrAdd = [&](const Key &key) {
        const size_t hash = KeyHash()(key);
        const size_t mask = slots.size() - 1;
        for (size_t at = hash & mask; slots[at] != 0; at = (at + 1) & mask) {
            const uint32_t g = slots[at] - 1;
            if (hashes[g] == hash && groups[g].kind == key.kind && groups[g].cte == key.cte &&
                groups[g].name == key.name)
                return g;
        }
        const auto added = static_cast<uint32_t>(groups.size());
        StatisticsGroup group;
        group.kind = key.kind;
        group.cte = key.cte;
        group.name = key.name;
        groups.push_back(group);
        hashes.push_back(hash);
        if (groups.size() * 2 > slots.size()) {
            slots.assign(slots.size() * 2, 0);
            for (uint32_t g = 0; g < groups.size(); ++g)
                place(hashes[g], g);
        } else {
            place(hash, added);
        }
        return added;
    };
    // Each node's groups, for the members: up to one of each kind.
    std::vector<std::array<uint32_t, 4>> groupsOf(plan.nodes.size());
    constexpr uint32_t kNone = UINT32_MAX;
    for (size_t i = 0; i < plan.nodes.size(); ++i) {
        const PlanNode &node = plan.nodes[i];
        const NodeFigures &figure = figures.nodes[i];
        const NodeTargets targets = TargetsOf(node.name());
        const Key keys[4] = {{GroupKind::NodeType, false, targets.type},
                             {GroupKind::Relation, false, targets.relation},
                             {GroupKind::Index, false, targets.index},
                             {GroupKind::Function, targets.cte, targets.function}};
        const double rows = node.hasActual
                                ? static_cast<double>(node.actualRows) *
                                      static_cast<double>(std::max<int64_t>(node.loops, 0))
                                : 0.0;
        for (size_t k = 0; k < 4; ++k) {
            groupsOf[i][k] = kNone;
            if (keys[k].name.empty())
                continue;
            const uint32_t found = findOrAdd(keys[k]);
            StatisticsGroup &group = groups[found];
            ++group.count;
            group.exclusiveMs += figure.exclusiveMs;
            group.rows += rows;
            group.sharedHit += figure.sharedHit;
            group.sharedRead += figure.sharedRead;
            groupsOf[i][k] = found;
        }
    }
    // The members, group after group, each group's in input order.
    uint32_t next = 0;
    for (StatisticsGroup &group : groups) {
        group.firstMember = next;
        next += static_cast<uint32_t>(group.count);
        group.percent =
            figures.executionMs > 0.0 ? group.exclusiveMs * 100.0 / figures.executionMs : 0.0;
    }
    statistics.members.resize(next);
    std::vector<uint32_t> filled(groups.size(), 0);
    for (size_t i = 0; i < plan.nodes.size(); ++i) {
        for (const uint32_t g : groupsOf[i]) {
            if (g == kNone)
                continue;
            statistics.members[groups[g].firstMember + filled[g]++] = static_cast<NodeIndex>(i);
        }
    }
    // Equal times keep the order of kind, then of first appearance in the input. The order
    // is found on positions and applied once: the records are large to move about.
    std::vector<uint32_t> order(groups.size());
    std::iota(order.begin(), order.end(), uint32_t{0});
    std::sort(order.begin(), order.end(), [&groups](uint32_t x, uint32_t y) {
        const StatisticsGroup &a = groups[x];
        const StatisticsGroup &b = groups[y];
        if (a.exclusiveMs != b.exclusiveMs)
            return a.exclusiveMs > b.exclusiveMs;
        return std::tie(a.kind, a.firstMember) < std::tie(b.kind, b.firstMember);
    });
    statistics.groups.reserve(groups.size());
    for (const uint32_t at : order)
        statistics.groups.push_back(groups[at]);
    return statistics;
}

std::vector<size_t> SortGroups(const std::vector<StatisticsGroup> &groups, GroupColumn column,
                               bool descending) {
    std::vector<size_t> order(groups.size());
    std::iota(order.begin(), order.end(), size_t{0});
    const auto less = [column](const StatisticsGroup &a, const StatisticsGroup &b) {
        switch (column) {
        case GroupColumn::Kind:
            return a.kind < b.kind;
        case GroupColumn::Name:
            return a.name < b.name;
        case GroupColumn::Count:
            return a.count < b.count;
        case GroupColumn::ExclusiveMs:
        case GroupColumn::Percent:
            return a.exclusiveMs < b.exclusiveMs;
        case GroupColumn::Rows:
            return a.rows < b.rows;
        case GroupColumn::SharedHit:
            return a.sharedHit < b.sharedHit;
        case GroupColumn::SharedRead:
            return a.sharedRead < b.sharedRead;
        }
        return false;
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return descending ? less(groups[b], groups[a]) : less(groups[a], groups[b]);
    });
    return order;
}

} // namespace vendrel
