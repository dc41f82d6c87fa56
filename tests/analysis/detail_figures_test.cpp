// The readers of a node's detail lines: buffers, I/O timings of both PostgreSQL forms,
// worker lines, role lines, and where a node's own lines end.
#include "figure_plans.h"

#include "analysis/detail_figures.h"

#include <gtest/gtest.h>

using namespace vendrel;

// The fields a case leaves out keep their defaults, so each row also checks that the other kinds
// of block stay untouched. A count that is no number, as in hit=abc, adds nothing.
TEST(DetailFigures, BufferLinesOfEveryKind) {
    const struct {
        std::u16string_view line;
        BlockCounts expected;
    } cases[] = {
        {u"Buffers: shared hit=5076", {.sharedHit = 5076}},
        {u"Buffers: shared hit=301 read=1 dirtied=3 written=2",
         {.sharedHit = 301, .sharedRead = 1, .sharedDirtied = 3, .sharedWritten = 2}},
        {u"Buffers: shared read=7, local hit=1 read=2 dirtied=3 written=4, temp read=5 written=6",
         {.sharedRead = 7,
          .localHit = 1,
          .localRead = 2,
          .localDirtied = 3,
          .localWritten = 4,
          .tempRead = 5,
          .tempWritten = 6}},
        {u"Buffers: temp written=9", {.tempWritten = 9}},
        {u"Buffers: shared hit=abc", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(ToUtf8(c.line));
        // A new object for each line keeps the figures of one case out of the next.
        BlockCounts counts;
        AddBufferLine(c.line, counts);
        const BlockCounts &e = c.expected;
        // All ten counters are compared together, so a count that lands in the wrong kind fails
        // the case even when its number is right.
        EXPECT_EQ(std::tie(counts.sharedHit, counts.sharedRead, counts.sharedDirtied,
                           counts.sharedWritten, counts.localHit, counts.localRead,
                           counts.localDirtied, counts.localWritten, counts.tempRead,
                           counts.tempWritten),
                  std::tie(e.sharedHit, e.sharedRead, e.sharedDirtied, e.sharedWritten, e.localHit,
                           e.localRead, e.localDirtied, e.localWritten, e.tempRead, e.tempWritten));
    }
}

TEST(DetailFigures, WorkerAndRoleLines) {
    // Of the two times the second is kept: 13.692..111.390 gives 111.390. Rows may carry decimals,
    // as in 97443.00.
    const std::optional<WorkerLine> worker =
        ReadWorkerLine(u"Worker 1:  actual time=13.692..111.390 rows=97443.00 loops=2");
    ASSERT_TRUE(worker);
    EXPECT_EQ(worker->worker, 1);
    EXPECT_DOUBLE_EQ(worker->totalMs, 111.390);
    EXPECT_DOUBLE_EQ(worker->rows, 97443.0);
    EXPECT_EQ(worker->loops, 2);
    // These begin like a worker line but are none: a worker's sort details, the launched count,
    // and a worker whose number is a letter.
    for (const std::u16string_view other :
         {u"Worker 0:  Sort Method: quicksort  Memory: 25kB", u"Workers Launched: 2",
          u"Worker x:  actual time=1..2 rows=1 loops=1"})
        EXPECT_FALSE(ReadWorkerLine(other)) << ToUtf8(other);

    // The start of the line decides the role, so a SubPlan named inside a Filter is still Child.
    // The part in brackets after InitPlan is optional, while a CTE without a name is no CTE.
    const struct {
        std::u16string_view line;
        NodeRole role;
    } roles[] = {
        {u"InitPlan 2 (returns $1)", NodeRole::InitPlan},
        {u"InitPlan 2", NodeRole::InitPlan},
        {u"SubPlan 1", NodeRole::SubPlan},
        {u"CTE big", NodeRole::Cte},
        {u"CTE ", NodeRole::Child},
        {u"Filter: (x = (SubPlan 1))", NodeRole::Child},
    };
    for (const auto &c : roles)
        EXPECT_EQ(RoleOfLine(c.line), c.role) << ToUtf8(c.line);
    EXPECT_EQ(CteNameOfLine(u"CTE big"), u"big");
}

// A node's own figures are those above its worker blocks and above the lines that follow
// the tree; PostgreSQL 15 writes I/O timings without the buffer kind.
TEST(DetailFigures, ANodesOwnLinesEndAtItsWorkersAndAtThePlansSummary) {
    // Node 0 is the Gather and node 1 the scan. The foreign buffer counts are chosen to show up if
    // they leak in: the scan's 8 would become 13 with the worker's 5, or 107 with the
    // serialization's 99.
    const ParsedPlan plan = TextPlan(
        u"Gather  (cost=0.00..1.00 rows=1 width=4) (actual time=0.1..5.000 rows=1 loops=1)\n"
        u"  Workers Planned: 3\n"
        u"  Workers Launched: 1\n"
        u"  Buffers: shared hit=8\n"
        u"  I/O Timings: read=1.250 write=0.500\n"
        u"  ->  Parallel Seq Scan on t  (cost=0.00..1.00 rows=1 width=4) (actual time=0.1..2.000 "
        u"rows=1 loops=2)\n"
        u"        Rows Removed by Filter: 4\n"
        u"        Heap Fetches: 3\n"
        u"        Buffers: shared hit=8\n"
        u"        I/O Timings: shared read=0.250, temp read=0.125 write=1.000\n"
        u"        Worker 0:  actual time=0.1..2.500 rows=1 loops=1\n"
        u"          Buffers: shared hit=5\n"
        u"Planning Time: 0.1 ms\n"
        u"Serialization: time=0.2 ms  output=1kB  format=text\n"
        u"  Buffers: shared hit=99\n"
        u"Execution Time: 5.1 ms\n");
    const NodeDetails gather = ReadNodeDetails(plan.nodes[0]);
    EXPECT_EQ(gather.workersPlanned, 3);
    EXPECT_EQ(gather.workersLaunched, 1);
    EXPECT_DOUBLE_EQ(gather.ioReadMs, 1.25);
    EXPECT_DOUBLE_EQ(gather.ioWriteMs, 0.5);
    const NodeDetails scan = ReadNodeDetails(plan.nodes[1]);
    // The planned count is printed under the Gather, so the scan has no value at all rather than
    // 0.
    EXPECT_FALSE(scan.workersPlanned);
    EXPECT_EQ(scan.removedByFilter, 4);
    EXPECT_EQ(scan.heapFetches, 3);
    EXPECT_EQ(scan.blocks.sharedHit, 8) << "neither the worker's nor the serialization's";
    // The reader for blocks alone has to stop at the same line as the full reader.
    EXPECT_EQ(ReadNodeBlocks(plan.nodes[1]).sharedHit, 8);
    // Read times are summed over the buffer kinds: 0.250 shared + 0.125 temp = 0.375. Only temp
    // has a write time, 1.000.
    EXPECT_DOUBLE_EQ(scan.ioReadMs, 0.375);
    EXPECT_DOUBLE_EQ(scan.ioWriteMs, 1.0);
    ASSERT_EQ(scan.workers.size(), 1u);
    // The worker's own loops, not the 2 on the scan's line.
    EXPECT_EQ(scan.workers[0].loops, 1);
}

// A key counts only at the start of a word, so read= is not found inside overread=. A key with
// nothing after it gives no number, which is not the same as 0.
TEST(DetailFigures, NumbersAfterAKeyStartAWord) {
    EXPECT_EQ(NumberAfter(u"shared hit=3 read=4", u"read="), 4.0);
    EXPECT_EQ(NumberAfter(u"shared hit=3 overread=4", u"read="), std::nullopt);
    EXPECT_EQ(NumberAfter(u"time=0.357 calls=50", u"time="), 0.357);
    EXPECT_EQ(NumberAfter(u"calls=", u"calls="), std::nullopt);
}
