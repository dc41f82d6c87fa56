/*
 * Groups a plan's nodes by type, relation, index and function or CTE, and sums their exclusive
 * time. TargetsOf splits a node's printed name into those targets, and BuildPlanStatistics turns
 * them into groups whose members are consecutive runs of one shared array. The finished groups
 * carry no name: GroupKey reads it again from a group's first member. The later functions
 * therefore need the same plan, and where they take figures the same figures, that the statistics
 * were built from.
 */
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

// "Index Scan using orders_pkey on orders o" gives type "Index Scan", index "orders_pkey" and
// relation "orders"; FirstWord drops the alias. A target the name does not mention stays empty.
NodeTargets TargetsOf(std::u16string_view name) {
    NodeTargets targets;
    constexpr std::u16string_view kUsing = u" using ";
    constexpr std::u16string_view kOn = u" on ";
    // Looked for before " on ", as an index scan's name holds both: splitting at " on " first
    // would leave the index name inside the type.
    if (const size_t at = name.find(kUsing); at != std::u16string_view::npos) {
        targets.type = name.substr(0, at);
        const std::u16string_view rest = name.substr(at + kUsing.size());
        targets.index = FirstWord(rest);
        if (const size_t on = rest.find(kOn); on != std::u16string_view::npos)
            targets.relation = FirstWord(rest.substr(on + kOn.size()));
        return targets;
    }
    const size_t on = name.find(kOn);
    // "Hash Join" has no target, so the node will join a group of its type alone.
    if (on == std::u16string_view::npos) {
        targets.type = name;
        return targets;
    }
    targets.type = name.substr(0, on);
    const std::u16string_view target = FirstWord(name.substr(on + kOn.size()));
    // Matching the end of the type accepts a prefix such as "Parallel " before it.
    if (targets.type.ends_with(u"Bitmap Index Scan")) {
        targets.index = target;
    } else if (targets.type.ends_with(u"Function Scan")) {
        targets.function = target;
    } else if (targets.type.ends_with(u"CTE Scan")) {
        // A CTE shares the function field; the flag keeps a CTE and a function of the same name in
        // separate groups.
        targets.function = target;
        targets.cte = true;
    } else if (!ScansNoRelation(targets.type)) {
        targets.relation = target;
    }
    return targets;
}

namespace {

// The name a node gives the group of a kind.
std::u16string_view KeyOf(const NodeTargets &targets, GroupKind kind) {
    switch (kind) {
    case GroupKind::Relation:
        return targets.relation;
    case GroupKind::Index:
        return targets.index;
    case GroupKind::Function:
        return targets.function;
    case GroupKind::NodeType:
        break;
    }
    return targets.type;
}

// The position here is also the second index of groupsOf, so the 4 in that array and in the loop
// over kinds must match this list.
constexpr GroupKind kKinds[] = {GroupKind::NodeType, GroupKind::Relation, GroupKind::Index,
                                GroupKind::Function};

} // namespace

PlanStatistics BuildPlanStatistics(const ParsedPlan &plan, const PlanFigures &figures) {
    PlanStatistics statistics;
    // The figures are read by node index below, so records made for a plan of another size give
    // empty statistics.
    if (figures.nodes.size() != plan.nodes.size())
        return statistics;
    // While building, each group's key is kept beside it.
    struct Found {
        StatisticsGroup group;
        std::u16string_view name;
        // Kept so that growing the table need not hash the names again.
        size_t hash = 0;
    };
    std::vector<Found> found;
    found.reserve(plan.nodes.size() + 64);
    // The groups by key, open addressed: a slot holds a group's position + 1, 0 when free,
    // and there are always at least twice as many slots as groups. A plan of a hundred
    // thousand relations makes as many groups, which a node-based map allocates one by one.
    std::vector<uint32_t> slots(std::bit_ceil(std::max<size_t>(64, plan.nodes.size() * 2 + 2)));
    // Masking replaces a modulo because the slot count is a power of two: 100 nodes ask for 202
    // slots and get 256, mask 255. Equal keys are not looked for, so only a group not yet in the
    // table may be placed.
    const auto place = [&slots](size_t hash, uint32_t group) {
        const size_t mask = slots.size() - 1;
        size_t at = hash & mask;
        while (slots[at] != 0)
            at = (at + 1) & mask;
        slots[at] = group + 1;
    };
    const auto findOrAdd = [&](GroupKind kind, bool cte, std::u16string_view name) {
        const size_t hash = std::hash<std::u16string_view>()(name) * 31 +
                            static_cast<size_t>(kind) * 2 + (cte ? 1 : 0);
        const size_t mask = slots.size() - 1;
        // Groups are never removed, so the first free slot on the probe path proves the key is
        // new. Free slots always remain, which ends the loop.
        for (size_t at = hash & mask; slots[at] != 0; at = (at + 1) & mask) {
            const Found &candidate = found[slots[at] - 1];
            if (candidate.hash == hash && candidate.group.kind == kind &&
                candidate.group.cte == cte && candidate.name == name)
                return slots[at] - 1;
        }
        const auto added = static_cast<uint32_t>(found.size());
        Found entry;
        entry.group.kind = kind;
        entry.group.cte = cte;
        entry.name = name;
        entry.hash = hash;
        found.push_back(entry);
        // The new group is already in `found`, so the rebuild places it too and must not be
        // followed by another place(). With 64 slots, the 33rd group makes 66 > 64 and the table
        // grows to 128.
        if (found.size() * 2 > slots.size()) {
            slots.assign(slots.size() * 2, 0);
            for (uint32_t g = 0; g < found.size(); ++g)
                place(found[g].hash, g);
        } else {
            place(hash, added);
        }
        return added;
    };
    // Each node's groups, for the members: up to one of each kind.
    constexpr uint32_t kNone = UINT32_MAX;
    std::vector<std::array<uint32_t, 4>> groupsOf(plan.nodes.size());
    for (size_t i = 0; i < plan.nodes.size(); ++i) {
        const NodeTargets targets = TargetsOf(plan.nodes[i].name());
        for (size_t k = 0; k < 4; ++k) {
            groupsOf[i][k] = kNone;
            const std::u16string_view name = KeyOf(targets, kKinds[k]);
            if (name.empty())
                continue;
            // The CTE flag is passed for the function kind alone; otherwise the type group would
            // carry it as well and be shown as "CTE CTE Scan".
            const uint32_t at =
                findOrAdd(kKinds[k], kKinds[k] == GroupKind::Function && targets.cte, name);
            // Valid only until the next findOrAdd, which may move the elements of `found`.
            StatisticsGroup &group = found[at].group;
            ++group.count;
            // The whole time goes to each of the node's groups, so an index scan counts under its
            // type, index and relation. Times add up meaningfully only within one kind.
            group.exclusiveMs += figures.nodes[i].exclusiveMs;
            groupsOf[i][k] = at;
        }
    }
    // The members, group after group, each group's in input order.
    uint32_t next = 0;
    // Counts of 3, 1 and 2 give first members 0, 3 and 4, and 6 members in all.
    for (Found &entry : found) {
        entry.group.firstMember = next;
        next += static_cast<uint32_t>(entry.group.count);
    }
    statistics.members.resize(next);
    std::vector<uint32_t> filled(found.size(), 0);
    for (size_t i = 0; i < plan.nodes.size(); ++i) {
        for (const uint32_t g : groupsOf[i]) {
            if (g != kNone)
                statistics.members[found[g].group.firstMember + filled[g]++] =
                    static_cast<NodeIndex>(i);
        }
    }
    // Equal times keep the order of kind, then of first appearance in the input. The order
    // is found on positions and applied once.
    std::vector<uint32_t> order(found.size());
    std::iota(order.begin(), order.end(), uint32_t{0});
    // Every group has at least one member, so no two share a firstMember; the order is total and
    // needs no stable sort.
    std::sort(order.begin(), order.end(), [&found](uint32_t x, uint32_t y) {
        const StatisticsGroup &a = found[x].group;
        const StatisticsGroup &b = found[y].group;
        if (a.exclusiveMs != b.exclusiveMs)
            return a.exclusiveMs > b.exclusiveMs;
        return std::tie(a.kind, a.firstMember) < std::tie(b.kind, b.firstMember);
    });
    statistics.groups.reserve(found.size());
    // Reordering the groups leaves `members` untouched, as each group finds its run by
    // firstMember.
    for (const uint32_t at : order)
        statistics.groups.push_back(found[at].group);
    return statistics;
}

std::u16string_view GroupKey(const ParsedPlan &plan, const PlanStatistics &statistics,
                             const StatisticsGroup &group) {
    // All members of a group gave the same key for its kind, so the first one is enough.
    const std::span<const NodeIndex> nodes = statistics.NodesOf(group);
    if (nodes.empty() || static_cast<size_t>(nodes.front()) >= plan.nodes.size())
        return {};
    return KeyOf(TargetsOf(plan.nodes[static_cast<size_t>(nodes.front())].name()), group.kind);
}

std::u16string GroupName(const ParsedPlan &plan, const PlanStatistics &statistics,
                         const StatisticsGroup &group) {
    const std::u16string name(GroupKey(plan, statistics, group));
    return group.cte ? u"CTE " + name : name;
}

double GroupPercent(const PlanFigures &figures, const StatisticsGroup &group) {
    return figures.executionMs > 0.0 ? group.exclusiveMs * 100.0 / figures.executionMs : 0.0;
}

GroupSums SumsOf(const ParsedPlan &plan, const PlanFigures &figures,
                 const PlanStatistics &statistics, const StatisticsGroup &group) {
    GroupSums sums;
    for (const NodeIndex index : statistics.NodesOf(group)) {
        const PlanNode &node = plan.nodes[static_cast<size_t>(index)];
        const NodeFigures &figure = figures.nodes[static_cast<size_t>(index)];
        // Rows are printed per loop: 200 rows in 3 loops count as 600, and a node that never ran
        // adds none.
        if (node.hasActual)
            sums.rows += static_cast<double>(node.actualRows) *
                         static_cast<double>(std::max<int64_t>(node.loops, 0));
        // These are exclusive counts, so a parent and child in the same group do not count the
        // same blocks twice.
        sums.sharedHit += figure.sharedHit;
        sums.sharedRead += figure.sharedRead;
    }
    return sums;
}

// Returns positions in statistics.groups and leaves the groups where they are. Keys are computed
// once per group, since names and sums are too costly to work out in each comparison.
std::vector<size_t> SortGroups(const ParsedPlan &plan, const PlanFigures &figures,
                               const PlanStatistics &statistics, GroupColumn column,
                               bool descending) {
    const std::vector<StatisticsGroup> &groups = statistics.groups;
    std::vector<size_t> order(groups.size());
    std::iota(order.begin(), order.end(), size_t{0});
    const auto sortBy = [&order, descending](const auto &key) {
        std::stable_sort(order.begin(), order.end(), [&key, descending](size_t a, size_t b) {
            // Descending swaps the operands instead of reversing the result, so equal keys keep
            // the order of statistics.groups in both directions.
            return descending ? key[b] < key[a] : key[a] < key[b];
        });
    };
    switch (column) {
    case GroupColumn::Name: {
        std::vector<std::u16string> names;
        names.reserve(groups.size());
        for (const StatisticsGroup &group : groups)
            names.push_back(GroupName(plan, statistics, group));
        sortBy(names);
        break;
    }
    case GroupColumn::Rows:
    case GroupColumn::SharedHit:
    case GroupColumn::SharedRead: {
        std::vector<double> sums;
        sums.reserve(groups.size());
        for (const StatisticsGroup &group : groups) {
            const GroupSums s = SumsOf(plan, figures, statistics, group);
            sums.push_back(column == GroupColumn::Rows        ? s.rows
                           : column == GroupColumn::SharedHit ? static_cast<double>(s.sharedHit)
                                                              : static_cast<double>(s.sharedRead));
        }
        sortBy(sums);
        break;
    }
    // Columns other than Kind and Count that reach this case sort by exclusive time.
    default: {
        std::vector<double> keys;
        keys.reserve(groups.size());
        for (const StatisticsGroup &group : groups)
            keys.push_back(column == GroupColumn::Kind    ? static_cast<double>(group.kind)
                           : column == GroupColumn::Count ? static_cast<double>(group.count)
                                                          : group.exclusiveMs);
        sortBy(keys);
        break;
    }
    }
    return order;
}

} // namespace vendrel
