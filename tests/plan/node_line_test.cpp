/*
 * Checks how one line of plan text is read: whether it is a node line at all, what name it carries
 * and which cost, time, row and loop figures it gives. The functions work on the line alone and
 * need no plan. Reading is lenient throughout: a missing or unreadable part leaves a default
 * instead of failing.
 */
#include "plan/node_line.h"

#include <gtest/gtest.h>

using namespace vendrel;

TEST(NodeLine, SampleScanLine) {
    const std::u16string_view line = u"->  Seq Scan on public.book b  (cost=0.00..17.00 rows=1000 "
                                     u"width=16) (actual time=0.027..0.268 rows=1000 loops=3)";
    EXPECT_TRUE(IsNodeLine(line));
    // The four units dropped are the arrow and the two spaces after it.
    EXPECT_EQ(StripArrow(line), line.substr(4));
    EXPECT_EQ(ExtractNodeName(line), u"Seq Scan on public.book b");
    PlanNode n;
    ParseNodeFigures(n, line);
    EXPECT_EQ(n.costStart, 0.0);
    EXPECT_EQ(n.costTotal, 17.0);
    EXPECT_EQ(n.planRows, 1000);
    EXPECT_TRUE(n.hasActual);
    EXPECT_EQ(n.actualStartMs, 0.027);
    EXPECT_EQ(n.actualTotalMs, 0.268);
    EXPECT_EQ(n.actualRows, 1000);
    EXPECT_EQ(n.loops, 3);
}

TEST(NodeLine, Names) {
    struct Case {
        std::u16string_view line, name;
    };
    const Case cases[] = {
        {u"Limit  (cost=19590.58..19590.60 rows=10 width=24)", u"Limit"},
        {u"Seq Scan on t (cost=0.00..1.00 rows=1 width=4)", u"Seq Scan on t"},
        // The two-space form wins even when a one-space form stands earlier.
        {u"A (cost=1) B  (cost=0.00..1.00 rows=1 width=4)", u"A (cost=1) B"},
        {u"->Hash  (cost=1..2 rows=3 width=4)", u"Hash"},
        {u"->", u""},
        {u"No cost group here", u"No cost group here"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExtractNodeName(c.line), c.name);
    // Blanks are trimmed even where there is no arrow, and a tab counts as one. An arrow broken by
    // a space is ordinary text and stays.
    EXPECT_EQ(StripArrow(u"  x  "), u"x");
    EXPECT_EQ(StripArrow(u"-> \t y"), u"y");
    EXPECT_EQ(StripArrow(u"- > z"), u"- > z");
}

TEST(NodeLine, Figures) {
    struct Case {
        std::u16string_view line;
        double costStart, costTotal, startMs, totalMs;
        int64_t planRows, actualRows, loops;
        bool hasActual;
    };
    const Case cases[] = {
        // never executed: no measured group
        {u"Index Scan using i on t  (cost=0.29..8.30 rows=1 width=4) (never executed)", 0.29, 8.30,
         0, 0, 1, 0, 0, false},
        // TIMING OFF
        {u"Seq Scan on t  (cost=0.00..35.50 rows=2550 width=4) (actual rows=2550 loops=1)", 0, 35.5,
         0, 0, 2550, 2550, 1, true},
        // PostgreSQL 18 prints measured rows with two decimals
        {u"Seq Scan on t  (cost=0.00..35.50 rows=2550 width=4) (actual time=0.01..0.02 "
         u"rows=13333.33 loops=3)",
         0, 35.5, 0.01, 0.02, 2550, 13333, 3, true},
        // a cost group without ".." still gives the rows
        {u"X  (cost=12 rows=7 width=4)", 0, 0, 0, 0, 7, 0, 0, false},
        // unreadable tokens keep the defaults
        {u"X  (cost=a..b rows=. width=4) (actual time=..x rows=- loops=)", 0, 0, 0, 0, 0, 0, 0,
         true},
        // huge counts clamp
        {u"X  (cost=0..1 rows=99999999999999999999 width=4)", 0, 1, 0, 0, INT64_MAX, 0, 0, false},
        // "actual time=" is read wherever it stands; hasActual only from "(actual "
        {u"X  (cost=0..1 rows=2 width=4) actual time=3..4", 0, 1, 3, 4, 2, 0, 0, false},
    };
    for (const Case &c : cases) {
        // A new node for each line, since figures that are missing or unreadable leave their
        // fields as they were and would otherwise show the previous case's values. Measured rows
        // lose their fraction: 13333.33 is read as 13333.
        PlanNode n;
        ParseNodeFigures(n, c.line);
        // Copies the text unit by unit into chars, which is right only because these lines are all
        // ASCII.
        SCOPED_TRACE(std::string(c.line.begin(), c.line.end()));
        EXPECT_EQ(n.costStart, c.costStart);
        EXPECT_EQ(n.costTotal, c.costTotal);
        EXPECT_EQ(n.actualStartMs, c.startMs);
        EXPECT_EQ(n.actualTotalMs, c.totalMs);
        EXPECT_EQ(n.planRows, c.planRows);
        EXPECT_EQ(n.actualRows, c.actualRows);
        EXPECT_EQ(n.loops, c.loops);
        EXPECT_EQ(n.hasActual, c.hasActual);
    }
}

TEST(NodeLine, OnlyACostGroupMakesANodeLine) {
    // The opening parenthesis directly before "cost=" decides; neither a known node type nor
    // readable figures are needed.
    EXPECT_TRUE(IsNodeLine(u"anything (cost= at all"));
    EXPECT_FALSE(IsNodeLine(u"cost=1..2 actual time=1..2 rows=3"));
    EXPECT_FALSE(IsNodeLine(u"Seq Scan on t"));
}
