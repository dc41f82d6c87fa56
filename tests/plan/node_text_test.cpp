/*
 * Checks the two texts made from a node: the single line on its card and the full detail text with
 * its sections. Nodes come from a small assembler helper, and the tests set the figures directly.
 */
#include "plan/node_text.h"
#include "plan/plan_assembler.h"

#include <gtest/gtest.h>

using namespace vendrel;

namespace {

// The lines attach to the node added just before them. The plan is a temporary that dies with the
// return statement, so the returned copy has to keep the texts alive itself.
PlanNode NodeWithLines(const std::vector<std::u16string> &lines) {
    PlanAssembler assembler;
    assembler.AddNode(u"N");
    for (const auto &l : lines)
        assembler.AddDetailLine(l);
    return assembler.Finish().nodes.front();
}

} // namespace

TEST(NodeText, CardKeyPriorityAndFallback) {
    struct Case {
        std::vector<std::u16string> lines;
        std::u16string card;
    };
    // The rank of the key decides, not the order of the lines: Group Key wins from third place
    // over Merge Cond and Sort Key. Keys match in any letter case, and "Rows Removed by Filter"
    // does not count as a Filter line.
    const Case cases[] = {
        {{u"Hash Cond: (a = b)", u"Filter: (x > 1)"}, u"Filter: (x > 1)"},
        {{u"Rows Removed by Filter: 3", u"Join Filter: (a < b)"}, u"Join Filter: (a < b)"},
        {{u"output: a, b", u"Sort Method: quicksort"}, u"output: a, b"},
        {{u"Merge Cond: (a = b)", u"Sort Key: a", u"Group Key: a"}, u"Group Key: a"},
        {{u"Index Cond: (id = 1)", u"Join Filter: x"}, u"Index Cond: (id = 1)"},
        {{u"Workers Planned: 2"}, u"Rows and timing are shown in the card footer."},
        {{}, u"Rows and timing are shown in the card footer."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BuildCardText(NodeWithLines(c.lines)), c.card);
}

TEST(NodeText, DetailSectionsInFixedOrder) {
    PlanNode n = NodeWithLines(
        {u"Buffers: shared hit=1", u"Sort Key: a", u"Output: a", u"WAL: records=1", u"Output: b"});
    // 1.005 is stored just below the half, so it prints as 1.00.
    n.costStart = 1.005;
    n.costTotal = 2;
    n.planRows = 5;
    EXPECT_EQ(BuildDetailText(n), u"N\r\ncost=1.00..2.00\r\nrows (推定)=5"
                                  u"\r\n\r\nVerbose / Output\r\nOutput: a\r\nOutput: b"
                                  u"\r\n\r\nBuffers\r\nBuffers: shared hit=1\r\nWAL: records=1"
                                  u"\r\n\r\nOther Details\r\nSort Key: a");
}

TEST(NodeText, OnlyBuffersNoOtherHeading) {
    PlanNode n = NodeWithLines({u"Buffers: shared hit=3"});
    // This flag brings in the measured lines; the start time, left unset, prints as 0.000.
    n.hasActual = true;
    n.actualTotalMs = 1.5;
    n.loops = 2;
    n.actualRows = 7;
    n.selfTimeMs = 3;
    EXPECT_EQ(BuildDetailText(n), u"N\r\ncost=0.00..0.00\r\nrows (推定)=0\r\n"
                                  u"actual time=0.000..1.500 ms\r\nrows (実測)=7\r\nloops=2\r\n"
                                  u"自ノード時間=3.000 ms\r\n\r\nBuffers\r\nBuffers: shared hit=3");
}
