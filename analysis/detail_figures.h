// Readers of the figures PostgreSQL prints on a node's detail lines: buffers, I/O
// timings, WAL, workers, rows removed, heap fetches, the per-worker lines of VERBOSE, and
// the lines that name a child's role (InitPlan, SubPlan, CTE). Lines are trimmed detail
// lines as the parser keeps them; a figure that is missing or unreadable stays 0.
#pragma once

#include "plan/plan_model.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vendrel {

struct BlockCounts {
    int64_t sharedHit = 0;
    int64_t sharedRead = 0;
    int64_t sharedDirtied = 0;
    int64_t sharedWritten = 0;
    int64_t localHit = 0;
    int64_t localRead = 0;
    int64_t localDirtied = 0;
    int64_t localWritten = 0;
    int64_t tempRead = 0;
    int64_t tempWritten = 0;
};

// One "Worker N:  actual time=a..b rows=r loops=l" line of VERBOSE output.
struct WorkerLine {
    int32_t worker = 0;
    double totalMs = 0.0; // per loop, as printed
    double rows = 0.0;    // per loop
    int64_t loops = 0;
};

// What one node's own lines say; counters are the node's own, children included, as
// PostgreSQL prints them.
struct NodeDetails {
    std::optional<int64_t> workersPlanned;
    std::optional<int64_t> workersLaunched;
    bool singleCopy = false;
    int64_t heapFetches = 0;
    int64_t removedByFilter = 0;
    int64_t removedByJoinFilter = 0;
    int64_t removedByRecheck = 0;
    BlockCounts blocks;
    double ioReadMs = 0.0;
    double ioWriteMs = 0.0;
    int64_t walRecords = 0;
    int64_t walBytes = 0;
    std::vector<WorkerLine> workers;
};

// Which of a node's figures to read: reading fewer is faster on a plan of many nodes.
enum DetailPart : uint8_t {
    kWorkerFigures = 1, // workers planned and launched, single copy
    kRemovedRows = 2,
    kHeapFetches = 4,
    kBlockCounts = 8,
    kIoTimings = 16,
    kWalFigures = 32,
    kAllDetails = 63,
};
// The per-worker lines are read whatever parts asks for.
NodeDetails ReadNodeDetails(const PlanNode &node, uint8_t parts = kAllDetails);
// The node's own shared hit and read blocks only: what every node needs, read fast.
BlockCounts ReadNodeBlocks(const PlanNode &node);

// "Buffers: shared hit=1 read=2, local ..., temp read=3 written=4" added to counts.
void AddBufferLine(std::u16string_view line, BlockCounts &counts);

// The per-worker line, or none for any other line.
std::optional<WorkerLine> ReadWorkerLine(std::u16string_view line);

enum class NodeRole : uint8_t { Child, InitPlan, SubPlan, Cte };

// The role a line such as "InitPlan 1 (returns $0)", "SubPlan 2" or "CTE name" gives the
// node printed right after it; Child for any other line.
NodeRole RoleOfLine(std::u16string_view line);
// "name" of "CTE name".
std::u16string_view CteNameOfLine(std::u16string_view line);

// The lines PostgreSQL prints after the whole tree ("JIT:", "Trigger t: time=…",
// "Serialization: …"), which the parser files under the plan's last node.
bool IsPlanSummaryLine(std::u16string_view line);

// The number behind "key" in line (e.g. "hit=" in a buffer line), or none.
std::optional<double> NumberAfter(std::u16string_view line, std::u16string_view key);

} // namespace vendrel
