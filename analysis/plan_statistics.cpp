#include "analysis/plan_statistics.h"

#include <algorithm>
#include <map>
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

std::vector<StatisticsGroup> BuildPlanStatistics(const ParsedPlan &plan,
                                                 const PlanFigures &figures) {
    std::map<std::pair<GroupKind, std::u16string>, StatisticsGroup> groups;
    const auto add = [&](GroupKind kind, std::u16string name, NodeIndex index) {
        if (name.empty())
            return;
        StatisticsGroup &group = groups[{kind, name}];
        if (group.count == 0) {
            group.kind = kind;
            group.name = std::move(name);
        }
        const PlanNode &node = plan.nodes[static_cast<size_t>(index)];
        const NodeFigures &figure = figures.nodes[static_cast<size_t>(index)];
        ++group.count;
        group.exclusiveMs += figure.exclusiveMs;
        group.rows += node.hasActual ? static_cast<double>(node.actualRows) *
                                           static_cast<double>(std::max<int64_t>(node.loops, 0))
                                     : 0.0;
        group.sharedHit += figure.sharedHit;
        group.sharedRead += figure.sharedRead;
        group.nodes.push_back(index);
    };
    if (figures.nodes.size() != plan.nodes.size())
        return {};
    for (size_t i = 0; i < plan.nodes.size(); ++i) {
        const auto index = static_cast<NodeIndex>(i);
        const NodeTargets targets = TargetsOf(plan.nodes[i].name());
        add(GroupKind::NodeType, std::u16string(targets.type), index);
        add(GroupKind::Relation, std::u16string(targets.relation), index);
        add(GroupKind::Index, std::u16string(targets.index), index);
        add(GroupKind::Function,
            targets.function.empty() ? std::u16string()
            : targets.cte            ? u"CTE " + std::u16string(targets.function)
                                     : std::u16string(targets.function),
            index);
    }
    std::vector<StatisticsGroup> result;
    result.reserve(groups.size());
    for (auto &[key, group] : groups) {
        group.percent =
            figures.executionMs > 0.0 ? group.exclusiveMs * 100.0 / figures.executionMs : 0.0;
        result.push_back(std::move(group));
    }
    // The map gave them by kind and name; the largest time goes first.
    std::stable_sort(result.begin(), result.end(),
                     [](const StatisticsGroup &a, const StatisticsGroup &b) {
                         return a.exclusiveMs > b.exclusiveMs;
                     });
    return result;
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
