#include "analysis/node_figures.h"

#include "plan/format.h"
#include "plan/text_util.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <unordered_map>

namespace vendrel {

namespace {

// A difference this small is floating-point noise, not children outgrowing their parent.
constexpr double kNoiseMs = 1e-9;
// Half the last printed digit of a time (PostgreSQL prints three decimals).
constexpr double kPrintedRoundingMs = 0.0005;

bool IsGather(const PlanNode &node) {
    const std::u16string_view name = node.name();
    return name == u"Gather" || name == u"Gather Merge";
}

// The node printed right before `index` ends with the line naming its role.
NodeRole RoleOf(const ParsedPlan &plan, NodeIndex index, std::u16string_view *cteName) {
    if (index <= 0 || plan.nodes[static_cast<size_t>(index)].parentIndex < 0)
        return NodeRole::Child;
    std::u16string_view last;
    for (const std::u16string_view line : plan.nodes[static_cast<size_t>(index) - 1].detailLines())
        last = line;
    const NodeRole role = RoleOfLine(last);
    if (role == NodeRole::Cte && cteName)
        *cteName = CteNameOfLine(last);
    return role;
}

// "name" of "CTE Scan on name alias"; empty for every other node.
std::u16string_view CteReadBy(const PlanNode &node) {
    constexpr std::u16string_view kPrefix = u"CTE Scan on ";
    const std::u16string_view name = node.name();
    if (!name.starts_with(kPrefix))
        return {};
    std::u16string_view rest = name.substr(kPrefix.size());
    return rest.substr(0, rest.find(u' '));
}

// One CTE: the node under its "CTE name" line, and the scans that read it.
struct CteReaders {
    NodeIndex cte = -1;
    std::vector<NodeIndex> scans;
};

// Scans are looked for in the subtree of the node that owns the CTE, where the name is
// visible.
std::vector<CteReaders> FindCteReaders(const ParsedPlan &plan, const PlanFigures &figures) {
    std::vector<std::pair<NodeIndex, std::u16string_view>> ctes;
    const auto count = static_cast<NodeIndex>(plan.nodes.size());
    for (NodeIndex i = 0; i < count; ++i) {
        if (figures.nodes[static_cast<size_t>(i)].role != NodeRole::Cte)
            continue;
        std::u16string_view name;
        RoleOf(plan, i, &name);
        ctes.emplace_back(i, name);
    }
    if (ctes.empty())
        return {};
    std::unordered_map<std::u16string_view, std::vector<NodeIndex>> scans;
    for (NodeIndex i = 0; i < count; ++i)
        if (const std::u16string_view name = CteReadBy(plan.nodes[static_cast<size_t>(i)]);
            !name.empty())
            scans[name].push_back(i);

    std::vector<CteReaders> readers;
    for (const auto &[cte, name] : ctes) {
        const NodeIndex owner = plan.nodes[static_cast<size_t>(cte)].parentIndex;
        const int32_t ownerDepth = figures.nodes[static_cast<size_t>(owner)].depth;
        NodeIndex end = owner + 1;
        while (end < count && figures.nodes[static_cast<size_t>(end)].depth > ownerDepth)
            ++end;
        CteReaders entry;
        entry.cte = cte;
        if (const auto found = scans.find(name); found != scans.end())
            for (const NodeIndex scan : found->second)
                if (scan > owner && scan < end)
                    entry.scans.push_back(scan);
        readers.push_back(std::move(entry));
    }
    return readers;
}

// Each scan's share of its CTE's value: in proportion to the scan's own value, which holds
// the CTE's work the scan made it do (the first reader runs the CTE, later ones read what
// it stored); in equal parts when the scans hold nothing. value(i) is a node's inclusive
// value.
template <class Value, class Each>
void ForEachCteShare(const std::vector<CteReaders> &ctes, Value value, Each each) {
    for (const CteReaders &cte : ctes) {
        double held = 0.0;
        for (const NodeIndex scan : cte.scans)
            held += static_cast<double>(value(scan));
        for (const NodeIndex scan : cte.scans) {
            const double fraction = held > 0.0 ? static_cast<double>(value(scan)) / held
                                               : 1.0 / static_cast<double>(cte.scans.size());
            each(scan, fraction * static_cast<double>(value(cte.cte)));
        }
    }
}

// Turns every node's inclusive value, value(i) (a reference), into its exclusive value in
// place: less its contained children's and its CTE shares, never below 0. `clamped` is
// called for each node that had to be raised to 0, with the amount.
template <class Value, class OnClamp>
void MakeExclusive(const ParsedPlan &plan, const PlanFigures &figures,
                   const std::vector<CteReaders> &ctes, Value value, OnClamp clamped) {
    using Number = std::remove_reference_t<decltype(value(0))>;
    std::vector<std::pair<NodeIndex, double>> shares;
    ForEachCteShare(ctes, value,
                    [&shares](NodeIndex scan, double share) { shares.emplace_back(scan, share); });
    // A parent comes before its children: each child is still inclusive when its parent
    // takes it out, and the parent has already given its own inclusive value to its parent.
    for (size_t i = 0; i < plan.nodes.size(); ++i) {
        const NodeIndex parent = plan.nodes[i].parentIndex;
        // A parent after its child is none: the parser never makes one.
        if (parent >= 0 && static_cast<size_t>(parent) < i &&
            figures.nodes[i].role != NodeRole::Cte)
            value(static_cast<NodeIndex>(parent)) -= value(static_cast<NodeIndex>(i));
    }
    for (const auto &[scan, share] : shares)
        value(scan) -=
            static_cast<Number>(std::is_integral_v<Number> ? std::llround(share) : share);
    for (size_t i = 0; i < plan.nodes.size(); ++i) {
        Number &exclusive = value(static_cast<NodeIndex>(i));
        if (static_cast<double>(exclusive) < -kNoiseMs)
            clamped(i, -static_cast<double>(exclusive));
        exclusive = std::max<Number>(exclusive, 0);
    }
}

// How many processes ran a node inside the parallel section under `gather`.
// `leaderOffSetting`: the plan's settings switch parallel_leader_participation off.
uint16_t ProcessesOf(bool leaderOffSetting, const PlanNode &node, const NodeDetails &gather,
                     const NodeDetails &own, bool &fromWorkerLines) {
    fromWorkerLines = !own.workers.empty();
    int64_t processes = 0;
    if (fromWorkerLines) {
        int64_t workerLoops = 0;
        for (const WorkerLine &worker : own.workers) {
            workerLoops += worker.loops;
            processes += worker.loops > 0 ? 1 : 0;
        }
        // The leader ran the node when the loops are more than the workers'.
        processes += node.loops > workerLoops ? 1 : 0;
    } else {
        const int64_t launched = gather.workersLaunched.value_or(0);
        const bool leaderOff = leaderOffSetting || gather.singleCopy;
        processes = launched + (leaderOff && launched > 0 ? 0 : 1);
    }
    return static_cast<uint16_t>(std::clamp<int64_t>(processes, 1, 1024));
}

} // namespace

double SummedInclusiveMs(const PlanNode &node) {
    return node.hasActual
               ? node.actualTotalMs * static_cast<double>(std::max<int64_t>(node.loops, 0))
               : 0.0;
}

std::optional<double> ExecutionTimeMs(const ParsedPlan &plan) {
    const size_t colon = plan.executionTime.find(u':');
    if (colon == std::u16string::npos)
        return std::nullopt;
    double value = 0.0;
    if (ReadDouble(std::u16string_view(plan.executionTime).substr(colon + 1), value) == 0)
        return std::nullopt;
    return value;
}

PlanFigures ComputePlanFigures(const ParsedPlan &plan) {
    PlanFigures figures;
    const size_t count = plan.nodes.size();
    figures.nodes.resize(count);

    // The tree: depth, role, and the parallel section each node is in.
    std::vector<NodeIndex> gatherOf(count, -1);
    std::unordered_map<NodeIndex, NodeDetails> gathers;
    bool anyCte = false;
    NodeRole nextRole = NodeRole::Child; // what the last line of the node before says
    for (size_t i = 0; i < count; ++i) {
        const PlanNode &node = plan.nodes[i];
        NodeFigures &figure = figures.nodes[i];
        const NodeIndex parent = node.parentIndex;
        const NodeRole role = nextRole;
        std::u16string_view last;
        for (const std::u16string_view line : node.detailLines())
            last = line;
        nextRole = RoleOfLine(last);
        if (parent >= 0 && static_cast<size_t>(parent) < i) {
            figure.depth = figures.nodes[static_cast<size_t>(parent)].depth + 1;
            figure.role = role;
            const PlanNode &above = plan.nodes[static_cast<size_t>(parent)];
            // An InitPlan, SubPlan or CTE of a Gather itself runs in the leader alone.
            gatherOf[i] = IsGather(above) && figure.role == NodeRole::Child
                              ? parent
                              : gatherOf[static_cast<size_t>(parent)];
        } else {
            ++figures.topLevelNodes;
        }
        anyCte = anyCte || figure.role == NodeRole::Cte;
        if (IsGather(node))
            gathers.emplace(static_cast<NodeIndex>(i), ReadNodeDetails(node));
        figures.analyzed = figures.analyzed || node.hasActual;
    }

    // Inclusive figures: time summed over processes and loops, shared by the processes in
    // a parallel section; made exclusive in place below. The settings are read once: an
    // input of many plans holds all of theirs.
    const bool leaderOff =
        !gathers.empty() && Contains(plan.settings, u"parallel_leader_participation = 'off'");
    for (size_t i = 0; i < count; ++i) {
        const PlanNode &node = plan.nodes[i];
        NodeFigures &figure = figures.nodes[i];
        double summed = SummedInclusiveMs(node);
        // "inf" or "nan" where a time should be, or a product past the largest double, is
        // no time at all: it would make every sum above it meaningless.
        if (!std::isfinite(summed))
            summed = 0.0;
        if (gatherOf[i] >= 0) {
            figures.parallel = true;
            const NodeDetails own = ReadNodeDetails(node);
            bool fromWorkerLines = false;
            figure.processes =
                ProcessesOf(leaderOff, node, gathers[gatherOf[i]], own, fromWorkerLines);
            figure.marks |= kParallelEstimate;
            if (fromWorkerLines)
                figure.marks |= kProcessesFromWorkerLines;
            summed /= figure.processes;
        }
        figure.exclusiveMs = summed;
        const BlockCounts blocks = ReadNodeBlocks(node);
        figure.sharedHit = blocks.sharedHit;
        figure.sharedRead = blocks.sharedRead;
        if (node.hasActual)
            figures.loopRoundingMs +=
                kPrintedRoundingMs * static_cast<double>(std::max<int64_t>(node.loops, 1));
        if (node.parentIndex < 0)
            figures.executionMs += summed;
    }
    if (const std::optional<double> executionMs = ExecutionTimeMs(plan)) {
        figures.executionMs = *executionMs;
        figures.hasExecutionTime = true;
    }

    const std::vector<CteReaders> ctes =
        anyCte ? FindCteReaders(plan, figures) : std::vector<CteReaders>();
    std::vector<NodeFigures> &nodes = figures.nodes;
    const auto at = [&nodes](NodeIndex i) -> NodeFigures & {
        return nodes[static_cast<size_t>(i)];
    };
    MakeExclusive(
        plan, figures, ctes, [&at](NodeIndex i) -> double & { return at(i).exclusiveMs; },
        [&figures](size_t i, double amount) {
            figures.nodes[i].marks |= kTimeClamped;
            figures.clampedMs += amount;
            ++figures.clampedNodes;
        });
    const auto markBuffers = [&nodes](size_t i, double) { nodes[i].marks |= kBuffersClamped; };
    MakeExclusive(
        plan, figures, ctes, [&at](NodeIndex i) -> int64_t & { return at(i).sharedHit; },
        markBuffers);
    MakeExclusive(
        plan, figures, ctes, [&at](NodeIndex i) -> int64_t & { return at(i).sharedRead; },
        markBuffers);
    for (const CteReaders &cte : ctes)
        for (const NodeIndex scan : cte.scans)
            at(scan).marks |= kCteShare;
    for (const NodeFigures &figure : nodes)
        figures.exclusiveSumMs += figure.exclusiveMs;
    return figures;
}

std::vector<double> ExclusiveOf(const ParsedPlan &plan, const PlanFigures &figures,
                                const std::vector<double> &inclusive) {
    if (inclusive.size() != plan.nodes.size() || figures.nodes.size() != plan.nodes.size())
        return std::vector<double>(plan.nodes.size(), 0.0);
    bool anyCte = false;
    for (const NodeFigures &figure : figures.nodes)
        anyCte = anyCte || figure.role == NodeRole::Cte;
    const std::vector<CteReaders> ctes =
        anyCte ? FindCteReaders(plan, figures) : std::vector<CteReaders>();
    std::vector<double> exclusive = inclusive;
    MakeExclusive(
        plan, figures, ctes,
        [&exclusive](NodeIndex i) -> double & { return exclusive[static_cast<size_t>(i)]; },
        [](size_t, double) {});
    return exclusive;
}

double InclusiveMs(const PlanNode &node, const NodeFigures &figures) {
    return SummedInclusiveMs(node) / std::max<uint16_t>(figures.processes, 1);
}

std::vector<double> ExclusiveCosts(const ParsedPlan &plan, const PlanFigures &figures) {
    std::vector<double> costs(plan.nodes.size(), 0.0);
    if (figures.nodes.size() != plan.nodes.size())
        return costs;
    for (size_t i = 0; i < costs.size(); ++i)
        costs[i] = plan.nodes[i].costTotal;
    // Without CTE shares: the planner charges a CTE's cost to the plan that owns it.
    MakeExclusive(
        plan, figures, {},
        [&costs](NodeIndex i) -> double & { return costs[static_cast<size_t>(i)]; },
        [](size_t, double) {});
    return costs;
}

double ExclusiveCostOf(const ParsedPlan &plan, const PlanFigures &figures, NodeIndex node) {
    if (node < 0 || static_cast<size_t>(node) >= plan.nodes.size() ||
        figures.nodes.size() != plan.nodes.size())
        return 0.0;
    // The children in increasing index order, as MakeExclusive takes them out: the same
    // subtractions in the same order give the same figure to the last bit.
    const PlanNode &own = plan.nodes[static_cast<size_t>(node)];
    double cost = own.costTotal;
    for (const NodeIndex child : own.childIndices())
        if (child > node && figures.nodes[static_cast<size_t>(child)].role != NodeRole::Cte)
            cost -= plan.nodes[static_cast<size_t>(child)].costTotal;
    return std::max(cost, 0.0);
}

bool PlanFigures::Reconciled() const {
    // The execution time and each top-level time are printed once, rounded.
    const double printed = 2.0 * kPrintedRoundingMs * static_cast<double>(topLevelNodes + 1);
    return exclusiveSumMs <= executionMs + printed;
}

double PlanFigures::Percent(NodeIndex index) const {
    if (index < 0 || static_cast<size_t>(index) >= nodes.size() || executionMs <= 0.0)
        return 0.0;
    return nodes[static_cast<size_t>(index)].exclusiveMs * 100.0 / executionMs;
}

std::optional<Misestimate> MisestimateOf(const PlanNode &node) {
    if (!node.hasActual || node.loops <= 0)
        return std::nullopt;
    // PostgreSQL never estimates fewer than one row; an actual 0 counts as 1 alike.
    const double actual = static_cast<double>(std::max<int64_t>(node.actualRows, 1));
    const double estimated = static_cast<double>(std::max<int64_t>(node.planRows, 1));
    Misestimate result;
    if (actual > estimated) {
        result.factor = actual / estimated;
        result.direction = Misestimate::Direction::Under;
    } else if (actual < estimated) {
        result.factor = estimated / actual;
        result.direction = Misestimate::Direction::Over;
    }
    return result;
}

std::u16string_view DirectionName(Misestimate::Direction direction) {
    switch (direction) {
    case Misestimate::Direction::Under:
        return u"under";
    case Misestimate::Direction::Over:
        return u"over";
    case Misestimate::Direction::Exact:
        break;
    }
    return u"exact";
}

std::vector<std::u16string> UnreconciledReasons(const PlanFigures &figures) {
    if (figures.Reconciled())
        return {};
    std::vector<std::u16string> reasons;
    reasons.push_back(
        Format(u"各ノードの排他時間の合計 %.3f ms が実行時間 %.3f ms を上回っています。",
               figures.exclusiveSumMs, figures.executionMs));
    if (figures.clampedNodes > 0) {
        reasons.push_back(Format(u"子ノードの時間が自ノードの時間を上回ったノードが %d "
                                 u"個あり、その排他時間を 0 ms としたため、合計が %.3f ms "
                                 u"多くなっています。",
                                 figures.clampedNodes, figures.clampedMs));
        if (figures.clampedMs <= figures.loopRoundingMs)
            reasons.push_back(Format(u"時間は 1 ループあたり 0.001 ms 単位で表示されるため、"
                                     u"繰り返しの多いノードではループ全体で最大 %.3f ms "
                                     u"ずれます。差はこの丸めの範囲に収まっています。",
                                     figures.loopRoundingMs));
    }
    if (figures.parallel)
        reasons.push_back(
            u"並列部分の時間は、全プロセスの合計を実行したプロセス数で割った推定値です。");
    if (figures.topLevelNodes > 1)
        reasons.push_back(Format(u"最上位のノードが %d 個あり、実行時間の行は一つのプランの分しか"
                                 u"表していない可能性があります。",
                                 figures.topLevelNodes));
    return reasons;
}

} // namespace vendrel
