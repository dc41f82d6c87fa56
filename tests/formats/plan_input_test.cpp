// Text-format EXPLAIN through the reader: shared as given, split into its plans, and parsed
// exactly as before.
#include "plan_input_test_support.h"

#include <vector>

using namespace vendrel;
using namespace vendrel_test;

namespace {

constexpr std::u16string_view kAnalyzed =
    u"Hash Join  (cost=1.00..2.00 rows=3 width=4) (actual time=0.1..0.2 rows=3 loops=1)\n"
    u"  Hash Cond: (a.id = b.id)\n"
    u"  ->  Seq Scan on a  (cost=0.00..1.00 rows=3 width=4) (actual time=0.1..0.1 rows=3 loops=1)\n"
    u"  ->  Hash  (cost=1.00..1.00 rows=3 width=4) (actual time=0.1..0.1 rows=3 loops=1)\n"
    u"        ->  Seq Scan on b  (cost=0.00..1.00 rows=3 width=4) (actual time=0.1..0.1 rows=3 "
    u"loops=1)\n"
    u"Planning Time: 0.100 ms\n"
    u"Execution Time: 0.300 ms\n";

constexpr std::u16string_view kPlain = u"Limit  (cost=0.00..0.10 rows=1 width=4)\n"
                                       u"  ->  Seq Scan on c  (cost=0.00..1.00 rows=9 width=4)\n"
                                       u"        Filter: (x > 1)\n";

constexpr std::u16string_view kPsql = u"                     QUERY PLAN\n"
                                      u"-----------------------------------------------------\n"
                                      u" Limit  (cost=0.00..0.10 rows=1 width=4)\n"
                                      u"   ->  Seq Scan on c  (cost=0.00..1.00 rows=9 width=4)\n"
                                      u"(2 rows)\n"
                                      u"\n";

std::vector<std::u16string> Pieces(const PlanInput &input) {
    std::vector<std::u16string> pieces;
    for (size_t i = 0; i < input.plans.size(); ++i)
        pieces.emplace_back(PlanText(input, i));
    return pieces;
}

} // namespace

TEST(PlanInputText, OnePlanIsTheInputItselfNotACopy) {
    for (std::u16string_view text : {kAnalyzed, kPlain, kPsql}) {
        const auto input = std::make_shared<const std::u16string>(text);
        const PlanInput read = ReadPlanInput(input);
        EXPECT_EQ(read.text.get(), input.get());
        ASSERT_EQ(read.plans.size(), 1u);
        EXPECT_EQ(read.plans[0].begin, 0u);
        EXPECT_EQ(read.plans[0].end, text.size());
        EXPECT_FALSE(read.plans[0].logDurationMs);
        EXPECT_TRUE(read.error.empty());
    }
}

// Where the next plan begins: each piece parses alone to its own plan, the pieces cover the
// text, and the text is still the input (the parse of the whole is what it always was).
TEST(PlanInputText, SeveralPlansAreSplitWhereTheNextBegins) {
    const std::u16string psqlCrlf = Replace(kPsql, u"\n", u"\r\n");
    struct Case {
        const char *what;
        std::vector<std::u16string> pieces;
    };
    const std::vector<Case> cases = {
        {"bare, after the timing lines", {std::u16string(kAnalyzed), std::u16string(kPlain)}},
        {"bare, without timing lines", {std::u16string(kPlain), std::u16string(kPlain)}},
        {"psql, a heading each", {std::u16string(kPsql), std::u16string(kPsql)}},
        {"psql with CRLF", {psqlCrlf, psqlCrlf, psqlCrlf}},
        {"psql heading after a bare plan", {std::u16string(kAnalyzed), std::u16string(kPsql)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::u16string whole;
        for (const std::u16string &piece : c.pieces)
            whole += piece;
        const auto shared = std::make_shared<const std::u16string>(whole);
        const PlanInput read = ReadPlanInput(shared);
        EXPECT_EQ(read.text.get(), shared.get());
        EXPECT_EQ(Pieces(read), c.pieces);
        EXPECT_EQ(Shape(Parse(*read.text)), Shape(Parse(whole)));
        for (size_t i = 0; i < read.plans.size(); ++i)
            EXPECT_EQ(Shape(Parse(PlanText(read, i))), Shape(Parse(c.pieces[i])));
    }
}

// The parser's own edge cases: one entry over the whole text, which the parser reads as
// before (every node top-level for quoted and tab-indented lines, no node for COSTS OFF).
TEST(PlanInputText, ParserEdgeCasesStayOneInputAsTheParserTakesIt) {
    const std::u16string quoted = u"\"Limit  (cost=0.00..0.10 rows=1 width=4)\"\n"
                                  u"\"  ->  Seq Scan on c  (cost=0.00..1.00 rows=9 width=4)\"\n"
                                  u"\"        Filter: (x > 1)\"\n";
    const std::u16string tabbed = Replace(kAnalyzed, u"  ", u"\t");
    const std::vector<std::u16string> texts = {
        quoted,
        tabbed,
        std::u16string(u"\"QUERY PLAN\"\n") + quoted + quoted,
        u"Hash Join\n  Hash Cond: (a.id = b.id)\n  ->  Seq Scan on a\nPlanning Time: 1 ms\n"
        u"Seq Scan on b\n", // COSTS OFF
        // A node line inside the planning section is no plan of its own.
        std::u16string(kPlain) + u"Planning:\nSeq Scan on z  (cost=0.00..1.00 rows=9 width=4)\n"
                                 u"Planning Time: 0.1 ms\n",
        // Nothing behind a zero character is read.
        std::u16string(kPlain) + u'\0' + std::u16string(kPlain),
        u"",
    };
    for (const std::u16string &text : texts) {
        SCOPED_TRACE(ToUtf8(text));
        const auto shared = std::make_shared<const std::u16string>(text);
        const PlanInput read = ReadPlanInput(shared);
        EXPECT_EQ(read.text.get(), shared.get());
        ASSERT_EQ(read.plans.size(), 1u);
        EXPECT_EQ(read.plans[0].end, text.size());
    }
    // The quoted plan: every node top-level, the last one the root, as ever.
    const ParsedPlan plan = Parse(quoted);
    ASSERT_EQ(plan.nodes.size(), 2u);
    EXPECT_EQ(plan.nodes[1].parentIndex, -1);
    EXPECT_EQ(plan.rootIndex, 1);
}

// Up to the limit every one-line plan is listed; one more and the input is one plan, read
// whole by the parser as before.
TEST(PlanInputText, MorePlansThanTheLimitAreTakenAsOne) {
    constexpr std::u16string_view kLine = u"A  (cost=0.00..0.00 rows=0 width=0)\n";
    std::u16string text;
    text.reserve(kLine.size() * (kMaxListedTextPlans + 1));
    for (size_t i = 0; i < kMaxListedTextPlans; ++i)
        text += kLine;
    auto input = std::make_shared<const std::u16string>(text);
    EXPECT_EQ(ReadPlanInput(input).plans.size(), kMaxListedTextPlans);

    text += kLine;
    input = std::make_shared<const std::u16string>(std::move(text));
    const PlanInput read = ReadPlanInput(input);
    EXPECT_EQ(read.text.get(), input.get());
    ASSERT_EQ(read.plans.size(), 1u);
    EXPECT_EQ(read.plans[0].begin, 0u);
    EXPECT_EQ(read.plans[0].end, input->size());
}

TEST(PlanInputText, NoInputReadsAsAnEmptyText) {
    const PlanInput read = ReadPlanInput(nullptr);
    ASSERT_TRUE(read.text);
    EXPECT_TRUE(read.text->empty());
    ASSERT_EQ(read.plans.size(), 1u);
}

// Real plans of PostgreSQL 18 one after the other (every variant of the conformance query
// set, bare): one piece per top-level node of the whole parse, each piece that node's tree.
TEST(PlanInputText, RealPlansSplitIntoTheTreesOfTheWholeParse) {
    const std::u16string text = ReadFixture("../real_plans/pg18_plans.txt");
    const PlanInput read = Read(text);
    const ParsedPlan whole = Parse(text);
    std::vector<NodeIndex> tops;
    for (const PlanNode &node : whole.nodes)
        if (node.parentIndex < 0)
            tops.push_back(node.index);
    ASSERT_GT(tops.size(), 50u);
    ASSERT_EQ(read.plans.size(), tops.size());
    for (size_t i = 0; i < tops.size(); ++i) {
        const ParsedPlan piece = Parse(PlanText(read, i));
        const NodeIndex end = i + 1 < tops.size() ? tops[i + 1] : NodeIndex(whole.nodes.size());
        ASSERT_EQ(piece.nodes.size(), size_t(end - tops[i])) << i;
        for (size_t k = 0; k < piece.nodes.size(); ++k) {
            const PlanNode &expected = whole.nodes[tops[i] + k];
            EXPECT_EQ(piece.nodes[k].name(), expected.name());
            EXPECT_EQ(piece.nodes[k].parentIndex,
                      expected.parentIndex < 0 ? -1 : expected.parentIndex - tops[i]);
        }
    }
}
