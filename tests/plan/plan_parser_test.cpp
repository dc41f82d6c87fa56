// Classification, sections and tree building of whole EXPLAIN texts.
#include "plan/plan_parser.h"
#include "plan/sample_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <memory>

using namespace vendrel;

namespace {

// Parses through the overload that takes a view and returns the plan by value. It also checks on
// each call that the error is empty exactly when the parse succeeds. A failed parse still returns
// its plan, so callers check the node count themselves.
ParsedPlan Parse(std::u16string_view text) {
    ParsedPlan plan;
    std::u16string error;
    const bool ok = ParsePlanText(text, plan, error);
    EXPECT_EQ(ok, error.empty());
    return plan;
}

// "name@indent<parent" per node, to compare trees in one line.
std::u16string Shape(const ParsedPlan &plan) {
    // The indent is cut to its last digit to keep one character per field: node b in kSmall has
    // indent 12 and prints as "@2". The parent index is added to '0' as it is, so the output is
    // readable only while parents are below 10.
    std::u16string out;
    for (const PlanNode &n : plan.nodes) {
        out += std::u16string(n.name()) + u"@" + std::u16string(1, u'0' + n.indent % 10) + u"<" +
               (n.parentIndex < 0 ? u"-" : std::u16string(1, u'0' + n.parentIndex)) + u" ";
    }
    return out;
}

// Copies the text before each match, then the replacement. The search resumes behind the match in
// the source, so turning "\n" into "\r\n" never meets its own output. The searched string must not
// be empty, because the position would then not advance.
std::u16string Replace(std::u16string_view text, std::u16string_view from, std::u16string_view to) {
    std::u16string out;
    size_t pos = 0;
    for (size_t at; (at = text.find(from, pos)) != std::u16string_view::npos;
         pos = at + from.size())
        out.append(text.substr(pos, at - pos)).append(to);
    return out.append(text.substr(pos));
}

// Four nodes and one detail line, ending in a line break. A node's indent is the column where its
// name starts, behind the arrow: "  ->  " gives 2 + 4 = 6 for the scan on a, and the scan on b
// starts at 8 + 4 = 12. Hash is node 2 and the parent of node 3.
constexpr std::u16string_view kSmall =
    u"Hash Join  (cost=1.00..2.00 rows=3 width=4)\n"
    u"  Hash Cond: (a.id = b.id)\n"
    u"  ->  Seq Scan on a  (cost=0.00..1.00 rows=3 width=4)\n"
    u"  ->  Hash  (cost=1.00..1.00 rows=3 width=4)\n"
    u"        ->  Seq Scan on b  (cost=0.00..1.00 rows=3 width=4)\n";

} // namespace

TEST(PlanParser, FailsWithoutNodeLines) {
    // The inputs fail for different reasons: no text, only psql decoration, nodes without a cost
    // group, and a node line that belongs to the Planning section. Of the last input, substr(0,
    // 10) keeps only "Settings:" and its line break, so the scan behind it is not part of the
    // case.
    for (std::u16string_view text :
         {std::u16string_view(u""), std::u16string_view(u"QUERY PLAN\n----------\n(1 row)\n"),
          // COSTS OFF output has no cost group
          std::u16string_view(u"Hash Join\n  Hash Cond: (a.id = b.id)\n  ->  Seq Scan on a\n"),
          std::u16string_view(u"Planning:\n  Seq Scan on a  (cost=0.00..1.00 rows=1 width=4)\n"),
          std::u16string_view(u"Settings:\nSeq Scan on a  (cost=0.00..1.00 rows=1 width=4)"
                              u"\u0000")
              .substr(0, 10)}) {
        ParsedPlan plan;
        std::u16string error;
        EXPECT_FALSE(ParsePlanText(text, plan, error));
        EXPECT_EQ(error,
                  u"Could not parse any nodes. Paste PostgreSQL text-format EXPLAIN output.");
        EXPECT_TRUE(plan.nodes.empty());
        EXPECT_EQ(plan.rootIndex, -1);
        // The source text is stored even when the parse fails.
        EXPECT_EQ(plan.sourceText(), text);
    }
}

TEST(PlanParser, FailureKeepsSectionsAndDiscardsOldContent) {
    ParsedPlan plan;
    std::u16string error;
    // Fills the plan from the sample first, so that there are nodes and an execution time to get
    // rid of.
    ASSERT_TRUE(ParsePlanText(SamplePlanText, plan, error));
    // The second text has two plan-wide lines but no node. The parse reports failure and still
    // fills these two fields, while the nodes and the execution time of the sample must be gone.
    EXPECT_FALSE(ParsePlanText(u"Planning Time: 1 ms\nSettings: work_mem = '1MB'", plan, error));
    EXPECT_EQ(plan.planningTime, u"Planning Time: 1 ms");
    EXPECT_EQ(plan.settings, u"Settings: work_mem = '1MB'");
    EXPECT_TRUE(plan.executionTime.empty());
    EXPECT_TRUE(plan.nodes.empty());
}

TEST(PlanParser, LineBreakFormsGiveTheSameTree) {
    const ParsedPlan lf = Parse(kSmall);
    // The full indents are 0, 6, 6 and 12. Both nodes at 6 hang below node 0, and the one at 12
    // hangs below Hash, the nearest earlier node with a smaller indent.
    EXPECT_EQ(Shape(lf), u"Hash Join@0<- Seq Scan on a@6<0 Hash@6<0 Seq Scan on b@2<2 ");
    // A carriage return alone counts as a line break too, and "\r\n" must not leave a "\r" at the
    // end of a detail line.
    for (std::u16string_view br : {u"\r\n", u"\r"}) {
        const std::u16string text = Replace(kSmall, u"\n", br);
        const ParsedPlan other = Parse(text);
        EXPECT_EQ(Shape(other), Shape(lf));
        EXPECT_EQ(other.nodes[0].detailLines(), lf.nodes[0].detailLines());
        // Line breaks are not normalised in the stored text; it stays equal to the input.
        EXPECT_EQ(other.sourceText(), text);
    }
}

TEST(PlanParser, PsqlFormShiftsIndentsByOne) {
    std::u16string psql = u"                 QUERY PLAN\n-------------------------------------\n";
    // The last line break of kSmall is dropped first, because replacing it would add a line
    // holding a single space. Each of the five plan lines then starts with one extra space, as
    // psql prints them, and the row count line follows.
    psql += u" " + Replace(kSmall.substr(0, kSmall.size() - 1), u"\n", u"\n ") + u"\n(5 rows)\n\n";
    const ParsedPlan bare = Parse(kSmall);
    const ParsedPlan fromPsql = Parse(psql);
    ASSERT_EQ(fromPsql.nodes.size(), bare.nodes.size());
    for (size_t i = 0; i < bare.nodes.size(); ++i) {
        // The extra space counts towards the indent, so 0, 6, 6, 12 become 1, 7, 7, 13. Parents
        // depend only on how the indents compare, and detail lines are trimmed, so neither
        // changes.
        EXPECT_EQ(fromPsql.nodes[i].indent, bare.nodes[i].indent + 1);
        EXPECT_EQ(fromPsql.nodes[i].parentIndex, bare.nodes[i].parentIndex);
        EXPECT_EQ(fromPsql.nodes[i].detailLines(), bare.nodes[i].detailLines());
    }
}

TEST(PlanParser, ZeroCharacterEndsTheParse) {
    std::u16string text(kSmall);
    // The zero lands right behind "Hash Cond: ". The parser sees the text end there: the trimmed
    // detail line is "Hash Cond:", and the three nodes that follow are never read.
    text.insert(text.find(u"(a.id"), 1, u'\0');
    const ParsedPlan plan = Parse(text);
    ASSERT_EQ(plan.nodes.size(), 1u);
    EXPECT_EQ(plan.nodes[0].detailLines(), std::vector<std::u16string>{u"Hash Cond:"});
    // The stored text still runs to its real end, including the zero and what follows it.
    EXPECT_EQ(plan.sourceText(), text);
}

TEST(PlanParser, ClassificationRules) {
    // Each line is here for one rule, and their order matters: a line that is neither a node, nor
    // ignored, nor plan-wide goes to the latest node above it. The same words can therefore be
    // dropped before the first node and kept as a detail line after it.
    const ParsedPlan plan = Parse(u"query plan\n" // dropped before the first node
                                  u"Seq Scan on a  (cost=0.00..1.00 rows=3 width=4)\n"
                                  u"  Filter: (x > 1)\n"
                                  u"(cost=1..2 rows=1) starts with a parenthesis\n" // ignored
                                  u"  Settings: work_mem = '64kB'\n" // between nodes: to settings
                                  u"  QUERY PLAN\n"                  // ignored (exact)
                                  u"  query plan\n"                  // a detail line
                                  u"planning:\n"                     // lower case: a detail line
                                  u"  ->  Index Scan on b  (cost=0.00..1.00 rows=3 width=4)\n"
                                  u"JIT:\n  Functions: 4\n" // trailing block: detail lines
                                  u"Trigger t: time=0.1 calls=1\n"
                                  u"planning time: 9 ms\n"
                                  u"EXECUTION TIME: 1 ms\nExecution Time: 2 ms\n");
    ASSERT_EQ(plan.nodes.size(), 2u);
    // "Settings:" with a value on the same line opens no section, or the lines below it would not
    // show up here. The section heading "Planning:" is matched with its case, so "planning:" is an
    // ordinary detail line.
    EXPECT_EQ(plan.nodes[0].detailLines(),
              (std::vector<std::u16string>{u"Filter: (x > 1)", u"query plan", u"planning:"}));
    EXPECT_EQ(
        plan.nodes[1].detailLines(),
        (std::vector<std::u16string>{u"JIT:", u"Functions: 4", u"Trigger t: time=0.1 calls=1"}));
    EXPECT_EQ(plan.settings, u"Settings: work_mem = '64kB'");
    // Unlike the "Planning:" heading, the two time lines are recognised in either case. When one
    // occurs twice the later one wins, which is why 2 ms replaces 1 ms below.
    EXPECT_EQ(plan.planningTime, u"planning time: 9 ms");
    EXPECT_EQ(plan.executionTime, u"Execution Time: 2 ms");
    EXPECT_EQ(plan.nodes[1].parentIndex, 0);
}

TEST(PlanParser, SettingsAndPlanningSections) {
    // A heading alone on its line opens a section that collects the lines below it. The scan on a
    // ends the Settings section and becomes node 0, whereas the indented node line and the
    // "Settings: x" line under "Planning:" stay plain text of that section.
    const ParsedPlan plan = Parse(u"Settings:\n"
                                  u"  work_mem = '64kB'\n"
                                  u"  random_page_cost = '1.1'\n"
                                  u"Seq Scan on a  (cost=0.00..1.00 rows=3 width=4)\n"
                                  u"Planning:\n"
                                  u"  Buffers: shared hit=3\n"
                                  u"  ->  Seq Scan on b  (cost=0.00..1.00 rows=3 width=4)\n"
                                  u"  Settings: x\n"
                                  u"Planning Time: 0.1 ms\n"
                                  u"  Buffers: shared hit=4 read=1\n");
    // Section lines are trimmed and joined with "\r\n" although the input uses "\n". The settings
    // keep their heading as the first line; the planning details below leave theirs out.
    EXPECT_EQ(plan.settings, u"Settings:\r\nwork_mem = '64kB'\r\nrandom_page_cost = '1.1'");
    ASSERT_EQ(plan.nodes.size(), 1u);
    EXPECT_EQ(plan.planningDetails,
              u"Buffers: shared hit=3\r\n->  Seq Scan on b  (cost=0.00..1.00 rows=3 width=4)\r\n"
              u"Settings: x");
    // After the section ends, a buffers line goes to the last node again.
    EXPECT_EQ(plan.nodes[0].bufferLines(),
              std::vector<std::u16string>{u"Buffers: shared hit=4 read=1"});
}

TEST(PlanParser, QuotedAndTabIndentedLinesAllBecomeTopLevel) {
    for (std::u16string_view text :
         {std::u16string_view(u"\"Limit  (cost=0.00..1.00 rows=1 width=4)\"\n"
                              u"\"  ->  Seq Scan on a  (cost=0.00..1.00 rows=1 width=4)\"\n"),
          std::u16string_view(u"Limit  (cost=0.00..1.00 rows=1 width=4)\n"
                              u"\t->  Seq Scan on a  (cost=0.00..1.00 rows=1 width=4)\n")}) {
        const ParsedPlan plan = Parse(text);
        ASSERT_EQ(plan.nodes.size(), 2u);
        for (const PlanNode &n : plan.nodes) {
            EXPECT_EQ(n.indent, 0);
            EXPECT_EQ(n.parentIndex, -1);
        }
        // With no indentation to nest by, neither node has a parent, and the root is the last
        // top-level node, here the scan.
        EXPECT_EQ(plan.rootIndex, 1);
    }
    // The quote is not stripped and becomes part of the name. The temporary plan lives until the
    // end of this statement, long enough for the name to be compared.
    EXPECT_EQ(Parse(u"\"Limit  (cost=0.00..1.00 rows=1 width=4)\"").nodes[0].name(), u"\"Limit");
}

TEST(PlanParser, TwoPlansKeepTheirTreesAndTheLastIsRoot) {
    // kSmall ends in a line break, so the second "Hash Join" starts a line of its own. Its indent
    // of 0 closes every open branch of the first plan.
    const std::u16string text = std::u16string(kSmall) + std::u16string(kSmall);
    const ParsedPlan plan = Parse(text);
    ASSERT_EQ(plan.nodes.size(), 8u);
    EXPECT_EQ(plan.rootIndex, 4);
    EXPECT_EQ(plan.nodes[0].parentIndex, -1);
    EXPECT_EQ(plan.nodes[4].parentIndex, -1);
    // Indices run on across both plans: the second tree is the first one shifted by 4, so children
    // 1 and 2 of node 0 become 5 and 6 of node 4.
    EXPECT_EQ(plan.nodes[0].childIndices(), (std::vector<NodeIndex>{1, 2}));
    EXPECT_EQ(plan.nodes[4].childIndices(), (std::vector<NodeIndex>{5, 6}));
    EXPECT_EQ(plan.nodes[6].childIndices(), (std::vector<NodeIndex>{7}));
}

TEST(PlanParser, NeverExecutedAndDecimalRows) {
    const ParsedPlan plan = Parse(
        u"Nested Loop  (cost=0.00..9.00 rows=10 width=4) (actual time=0.010..0.500 rows=10.00 "
        u"loops=1)\n"
        u"  ->  Seq Scan on a  (cost=0.00..1.00 rows=10 width=4) (actual time=0.005..0.100 "
        u"rows=10.00 loops=1)\n"
        u"  ->  Index Scan using b_pkey on b  (cost=0.29..8.30 rows=1 width=4) (never executed)\n");
    ASSERT_EQ(plan.nodes.size(), 3u);
    // "rows=10.00" is accepted as the whole number 10.
    EXPECT_EQ(plan.nodes[0].actualRows, 10);
    // "(never executed)" counts as having no measurements: times and loops stay zero, and the
    // detail text below leaves out the measured lines.
    EXPECT_FALSE(plan.nodes[2].hasActual);
    EXPECT_EQ(plan.nodes[2].selfTimeMs, 0.0);
    EXPECT_EQ(plan.nodes[2].loops, 0);
    // The loop took 0.500 ms and its first child 0.100 ms, which leaves 0.4. The child that never
    // ran takes nothing off. The subtraction is done in binary floating point, hence the
    // tolerance.
    EXPECT_NEAR(plan.nodes[0].selfTimeMs, 0.4, 1e-12);
    EXPECT_EQ(plan.nodes[2].detailText(),
              u"Index Scan using b_pkey on b\r\ncost=0.29..8.30\r\nrows (推定)=1");
}

TEST(PlanParser, ShallowerNodeClosesOpenBranches) {
    // The names start in columns 0, 10, 7, 13 and 7. C at 7 is shallower than B at 10, so B is
    // closed and C goes to A. D at 13 goes below C. E at 7 is level with C, which closes both C
    // and D, so E becomes another child of A.
    const ParsedPlan plan = Parse(u"A  (cost=0..1 rows=1 width=1)\n"
                                  u"      ->  B  (cost=0..1 rows=1 width=1)\n"
                                  u"   ->  C  (cost=0..1 rows=1 width=1)\n"
                                  u"         ->  D  (cost=0..1 rows=1 width=1)\n"
                                  u"   ->  E  (cost=0..1 rows=1 width=1)\n");
    EXPECT_EQ(Shape(plan), u"A@0<- B@0<0 C@7<0 D@3<2 E@7<0 ");
}

TEST(PlanParser, SameResultUnderACommaDecimalLocale) {
    ParsedPlan expected;
    std::u16string error;
    ASSERT_TRUE(ParsePlanText(SamplePlanText, expected, error));

    // As the application does at start-up: the locale comes from the environment.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const char *previousEnv = std::getenv("LC_ALL");
    // Copied for the same reason: setenv below may invalidate the pointer from getenv. The pointer
    // itself is later only tested for null, to tell an unset variable from an empty one.
    const std::string savedEnv = previousEnv ? previousEnv : "";
    // Must come before setlocale with an empty name, which reads the locale from the environment
    // at that moment.
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    const bool switched = std::setlocale(LC_ALL, "") != nullptr;
    // A successful switch alone does not prove that the decimal point is a comma, so the active
    // locale is asked directly.
    const bool comma = switched && std::string(std::localeconv()->decimal_point) == ",";
    ParsedPlan plan;
    const bool ok = ParsePlanText(SamplePlanText, plan, error);
    // Locale and environment are put back before the skip and the assertions below. Those return
    // from the test at once and would otherwise leave the changed locale to the tests that run
    // after it.
    std::setlocale(LC_ALL, saved.c_str());
    if (previousEnv)
        setenv("LC_ALL", savedEnv.c_str(), 1);
    else
        unsetenv("LC_ALL");
    if (!comma)
        GTEST_SKIP() << "no locale with a comma decimal point (tools/setup.sh makes one)";

    ASSERT_TRUE(ok);
    ASSERT_EQ(plan.nodes.size(), expected.nodes.size());
    for (size_t i = 0; i < plan.nodes.size(); ++i) {
        EXPECT_EQ(plan.nodes[i].detailText(), expected.nodes[i].detailText());
        EXPECT_EQ(plan.nodes[i].costTotal, expected.nodes[i].costTotal);
        EXPECT_EQ(plan.nodes[i].selfTimeMs, expected.nodes[i].selfTimeMs);
    }
    // Two equal plans could still both be wrong, so one cost is also compared as literal text with
    // decimal points.
    EXPECT_NE(plan.nodes[1].detailText().find(u"cost=19590.58..19593.08"), std::u16string::npos);
}

// The shared text is parsed in place: the plan holds the caller's buffer, not a copy, and
// reads it exactly as the copying form does.
TEST(PlanParser, SharedTextIsParsedInPlace) {
    // Combines psql decoration, "\r\n" breaks, a buffers line and ordinary detail lines, so that
    // each kind of stored line is compared between the two forms.
    const std::u16string psql = u"                QUERY PLAN\r\n"
                                u"---------------------------------------------\r\n"
                                u" Hash Join  (cost=1.00..2.00 rows=3 width=4)\r\n"
                                u"   Hash Cond: (a.id = b.id)\r\n"
                                u"   Buffers: shared hit=3 read=1\r\n"
                                u"   ->  Seq Scan on a  (cost=0.00..1.00 rows=3 width=4)\r\n"
                                u"         Output: a.id\r\n"
                                u"   ->  Hash  (cost=0.50..0.50 rows=1 width=4)\r\n"
                                u"(3 rows)\r\n";
    for (std::u16string_view text : {std::u16string_view(psql), SamplePlanText}) {
        auto shared = std::make_shared<const std::u16string>(text);
        ParsedPlan inPlace;
        ParsedPlan copied;
        std::u16string error;
        ASSERT_TRUE(ParsePlanText(shared, inPlace, error));
        ASSERT_TRUE(ParsePlanText(text, copied, error));
        // Compares the pointers, not the characters: the plan must hold the very same string
        // object.
        EXPECT_EQ(inPlace.sharedSourceText(), shared);
        EXPECT_NE(copied.sourceText().data(), shared->data());
        EXPECT_EQ(inPlace.sourceText(), copied.sourceText());
        EXPECT_EQ(Shape(inPlace), Shape(copied));
        ASSERT_EQ(inPlace.nodes.size(), copied.nodes.size());
        for (size_t i = 0; i < inPlace.nodes.size(); ++i) {
            const PlanNode &a = inPlace.nodes[i];
            const PlanNode &b = copied.nodes[i];
            EXPECT_EQ(a.lineText(), b.lineText()) << i;
            EXPECT_EQ(a.detailLines(), b.detailLines()) << i;
            EXPECT_EQ(a.cardText(), b.cardText()) << i;
            EXPECT_EQ(a.detailText(), b.detailText()) << i;
            // The name is the start of the line text, not a separate string. The next two checks
            // show that the line text begins inside the caller's buffer, so it stays valid only as
            // long as that buffer does.
            EXPECT_EQ(a.name().data(), a.lineText().data()) << i;
            EXPECT_GE(a.lineText().data(), shared->data()) << i;
            EXPECT_LT(a.lineText().data(), shared->data() + shared->size()) << i;
        }
    }
}

// A null text is an empty one: no nodes, the usual message, no crash.
TEST(PlanParser, NullSharedTextIsEmpty) {
    ParsedPlan plan;
    std::u16string error;
    // The empty pointer is written with its full type so that the call selects the overload for
    // shared text.
    EXPECT_FALSE(ParsePlanText(std::shared_ptr<const std::u16string>(), plan, error));
    EXPECT_EQ(error, kParseFailedMessage);
    EXPECT_TRUE(plan.sourceText().empty());
    EXPECT_TRUE(plan.nodes.empty());
}

// A long parse says how far it has read, in order, and never past the text's end; the
// plan is the same as without being asked.
TEST(PlanParser, ReportsItsProgressOnLongTexts) {
    std::u16string text = u"Seq Scan on t  (cost=0.00..1.00 rows=1 width=4)\r\n";
    // Grows the text past 3 * 1048576 characters with lines of 19 characters, which makes one node
    // with about 165,000 detail lines.
    while (text.size() < (size_t{3} << 20))
        text += u"  Filter: (a = 1)\r\n";
    auto shared = std::make_shared<const std::u16string>(text);
    std::vector<size_t> reports;
    ParsedPlan plan;
    std::u16string error;
    // The callback has finished by the time the call returns, so the vector can be captured by
    // reference and read right away.
    ASSERT_TRUE(ParsePlanText(shared, plan, error, [&](size_t read) { reports.push_back(read); }));
    ASSERT_GE(reports.size(), 2u);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_LE(reports.back(), text.size());
    // The first report comes only after at least 1048576 characters. With more than three times
    // that much text, there must be two reports or more.
    EXPECT_GE(reports.front(), size_t{1} << 20);
    ParsedPlan quiet;
    ASSERT_TRUE(ParsePlanText(shared, quiet, error));
    EXPECT_EQ(plan.nodes.size(), quiet.nodes.size());
    EXPECT_EQ(plan.nodes[0].detailLines().size(), quiet.nodes[0].detailLines().size());
}
