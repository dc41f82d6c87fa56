// Where the time went, node by node: inclusive and exclusive time, the share of the
// execution time, exclusive buffers and cost, for every node of a plan. One flat record
// per node, indexed like ParsedPlan::nodes, so that a table can show and sort them
// without copying. The rules are written down in docs/figures.md.
//
// These figures stand beside the node's selfTimeMs, which keeps its own simpler rule.
#pragma once

#include "analysis/detail_figures.h"
#include "plan/plan_model.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vendrel {

// Marks of one node's figures (NodeFigures::marks).
enum FigureMark : uint8_t {
    // The children's time exceeded the node's own, so its exclusive time was set to 0.
    kTimeClamped = 1,
    // Inside a parallel section: inclusive and exclusive time are wall-clock estimates,
    // the time summed over the processes divided by `processes`.
    kParallelEstimate = 2,
    // ...and the processes were counted from the per-worker lines of VERBOSE output.
    kProcessesFromWorkerLines = 4,
    // A CTE scan charged its share of the CTE's time.
    kCteShare = 8,
    // The children's buffers exceeded the node's own; its exclusive buffers were set to 0.
    kBuffersClamped = 16,
};

// A node's own record: what cannot be read back from the node cheaply. Its inclusive time
// is InclusiveMs(node, figures), its exclusive cost a column (node_columns.h).
struct NodeFigures {
    double exclusiveMs = 0.0; // inclusive less the contained children's, never below 0
    int64_t sharedHit = 0;    // exclusive of the contained children
    int64_t sharedRead = 0;
    int32_t depth = 0;
    uint16_t processes = 1; // the processes the node's summed time is shared by
    NodeRole role = NodeRole::Child;
    uint8_t marks = 0;

    bool Marked(FigureMark mark) const { return (marks & mark) != 0; }
};

// Well within the 64 bytes a node may cost on top of the plan, so that the statistics fit
// beside them.
static_assert(sizeof(NodeFigures) <= 32);

struct PlanFigures {
    std::vector<NodeFigures> nodes; // indexed by NodeIndex
    bool analyzed = false;          // some node has actual figures (EXPLAIN ANALYZE)
    bool hasExecutionTime = false;  // the plan's "Execution Time" line was read
    // The "Execution Time", else the top-level nodes' inclusive time: what percentages
    // are shares of.
    double executionMs = 0.0;
    double exclusiveSumMs = 0.0;
    double clampedMs = 0.0; // the time the clamps to 0 hid, summed
    int32_t clampedNodes = 0;
    // The most that the per-loop times' printed rounding (0.001 ms) can add up to over
    // every loop: the sum can miss the execution time by this much for that reason alone.
    double loopRoundingMs = 0.0;
    bool parallel = false;     // some node is inside a parallel section
    int32_t topLevelNodes = 0; // nodes without a parent

    // The exclusive times add up to no more than the execution time (within the
    // rounding of once-printed values).
    bool Reconciled() const;
    // The node's exclusive time as a percentage of executionMs (0 when that is 0).
    double Percent(NodeIndex index) const;
};

PlanFigures ComputePlanFigures(const ParsedPlan &plan);

// The same rule applied to any counter the plan prints per node, children included (a
// kind of block, I/O time, WAL): each node's value less its contained children's and its
// share of a CTE it reads, never below 0.
std::vector<double> ExclusiveOf(const ParsedPlan &plan, const PlanFigures &figures,
                                const std::vector<double> &inclusive);

// The time summed over every process and loop: actual total time × loops.
double SummedInclusiveMs(const PlanNode &node);
// Actual total time × loops, shared by the processes of a parallel section: a wall-clock
// estimate there.
double InclusiveMs(const PlanNode &node, const NodeFigures &figures);
// Every node's total cost less its children's (a CTE's is not taken out of the node it
// hangs from), never below 0.
std::vector<double> ExclusiveCosts(const ParsedPlan &plan, const PlanFigures &figures);
// One node's value of ExclusiveCosts, from its own children alone.
double ExclusiveCostOf(const ParsedPlan &plan, const PlanFigures &figures, NodeIndex node);

// How far the row estimate is off: actual rows per loop against estimated, each taken as at
// least 1; none without actual figures or for a node that never ran.
struct Misestimate {
    double factor = 1.0; // at least 1
    enum class Direction : uint8_t { Exact, Under, Over } direction = Direction::Exact;
};
std::optional<Misestimate> MisestimateOf(const PlanNode &node);
std::u16string_view DirectionName(Misestimate::Direction direction);

// Why the exclusive times add up to more than the execution time: plain sentences, empty
// when they do not.
std::vector<std::u16string> UnreconciledReasons(const PlanFigures &figures);

// The plan's "Execution Time: 12.3 ms" in milliseconds, or none.
std::optional<double> ExecutionTimeMs(const ParsedPlan &plan);

} // namespace vendrel
