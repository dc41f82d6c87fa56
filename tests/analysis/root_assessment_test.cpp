// The whole-plan assessment: counters, sections, the rated lines and their bounds.
#include "analysis/root_assessment.h"
#include "plan/plan_assembler.h"
#include "plan/plan_parser.h"
#include "plan/text_util.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

using namespace vendrel;

namespace {

// Builds one node through MakeNode and then sets its timing. A time of 0 makes hasActual false and
// forces loops to 0, whatever the loops argument says, so Node(u"Result") stands for a node of a
// plain EXPLAIN, while Node(u"Result", 600.0, 2) is a measured node that ran twice.
PlanNode Node(std::u16string_view name, double actualTotalMs = 0.0, int64_t loops = 1,
              std::initializer_list<std::u16string_view> detailLines = {}) {
    PlanNode node = MakeNode(name, detailLines);
    node.actualTotalMs = actualTotalMs;
    node.hasActual = actualTotalMs > 0.0;
    node.loops = node.hasActual ? loops : 0;
    return node;
}

// A flat plan whose last node is the root; the assessment never walks the tree.
ParsedPlan PlanOf(std::vector<PlanNode> nodes) {
    ParsedPlan plan;
    plan.nodes = std::move(nodes);
    // Keeps each node's index equal to its position in the vector, the numbering that rootIndex
    // below relies on.
    for (size_t i = 0; i < plan.nodes.size(); ++i)
        plan.nodes[i].index = static_cast<NodeIndex>(i);
    // The cast comes before the subtraction, so the sum is done in NodeIndex and not in the
    // unsigned size type. Two nodes give root 1, a single node root 0.
    plan.rootIndex = static_cast<NodeIndex>(plan.nodes.size()) - 1;
    return plan;
}

// The expected remarks each carry their own closing line break, so a case can append them to its
// head with a plain + and in the order the assessment prints them. A changed wording then needs an
// edit here and in EverythingInOrder, which spells the remarks out.
const std::u16string kSlow =
    u"[高] 実行時間が 1 秒を超えています。最上位の重い枝から優先的に対処してください。\r\n";
const std::u16string kSeqScan =
    u"[中] Seq Scan "
    u"が含まれています。フィルタ列・結合列のインデックス設計を見直す余地があります。\r\n";
const std::u16string kSort = u"[中] Sort が発生しています。ORDER BY / GROUP BY "
                             u"のキーに沿った索引が有効か確認してください。\r\n";
// Expected from the second Hash Join on: the table below has a case with one join and no such
// remark, and a case with two that has it.
const std::u16string kHashJoins =
    u"[低] Hash Join が複数あります。統計情報の更新と join 順序の見直しも候補です。\r\n";
// Depends on the detail lines of the nodes. A "Buffers:" text in the planning details does not
// bring this remark, as the planning details case shows.
const std::u16string kBuffers = u"[中] Buffers 情報があります。shared read、temp "
                                u"read/write、written の有無を確認してください。\r\n";
const std::u16string kSettings =
    u"[低] Settings 情報があります。通常値から変更された実行時設定を確認してください。\r\n";

} // namespace

TEST(BuildRootAssessment, NoPlanYet) {
    EXPECT_EQ(BuildRootAssessment(ParsedPlan{}), u"総評はまだありません。");
    // This plan has a measured node and lacks just the root, so the index of -1 alone must lead to
    // the placeholder text. The default-built plan above covers the case without nodes.
    ParsedPlan withoutRoot = PlanOf({Node(u"Result", 1.0)});
    withoutRoot.rootIndex = -1;
    EXPECT_EQ(BuildRootAssessment(withoutRoot), u"総評はまだありません。");
}

TEST(BuildRootAssessment, CountersAndThresholds) {
    // Carries a Buffers and an Output line, so one node must raise both counters. Together with
    // withOutput the expected figures are 1 for Buffers and 2 for Output, which shows that the two
    // are counted apart.
    PlanNode withBuffers =
        Node(u"Index Scan using a_pkey on a", 2.0, 1, {u"Buffers: shared hit=4", u"Output: a.id"});
    PlanNode withOutput = Node(u"Result", 1.0, 1, {u"Output: 1"});

    // Each expected string is the whole assessment, so a remark that should be absent fails the
    // case just as a missing one does. The time limit is strict: 1000.0 ms brings no remark,
    // 1000.001 ms does. A node of 600 ms with 2 loops would pass the limit if multiplied to 1200,
    // but is reported as 600.000. Names are matched by the text they contain: "Sort over Seq Scan"
    // raises two counters, while "Hash" is not a Hash Join.
    const struct {
        const char *what;
        ParsedPlan plan;
        std::u16string expected;
    } cases[] = {
        {"plain EXPLAIN", PlanOf({Node(u"Result")}),
         u"ルート全体の総評\r\n対象ノード数: 1\r\n最長実測時間: 0.000 ms\r\n"
         u"Seq Scan: 0 件 / Sort: 0 件 / Hash Join: 0 件\r\n\r\n"
         u"Buffers 情報あり: 0 件 / VERBOSE Output あり: 0 件\r\n\r\n"},
        {"exactly 1000 ms", PlanOf({Node(u"Result", 1000.0)}),
         u"ルート全体の総評\r\n対象ノード数: 1\r\n最長実測時間: 1000.000 ms\r\n"
         u"Seq Scan: 0 件 / Sort: 0 件 / Hash Join: 0 件\r\n\r\n"
         u"Buffers 情報あり: 0 件 / VERBOSE Output あり: 0 件\r\n\r\n"},
        {"above 1000 ms", PlanOf({Node(u"Result", 5.0), Node(u"Result", 1000.001)}),
         u"ルート全体の総評\r\n対象ノード数: 2\r\n最長実測時間: 1000.001 ms\r\n"
         u"Seq Scan: 0 件 / Sort: 0 件 / Hash Join: 0 件\r\n\r\n"
         u"Buffers 情報あり: 0 件 / VERBOSE Output あり: 0 件\r\n\r\n" +
             kSlow},
        {"the per-loop time, not times the loops", PlanOf({Node(u"Result", 600.0, 2)}),
         u"ルート全体の総評\r\n対象ノード数: 1\r\n最長実測時間: 600.000 ms\r\n"
         u"Seq Scan: 0 件 / Sort: 0 件 / Hash Join: 0 件\r\n\r\n"
         u"Buffers 情報あり: 0 件 / VERBOSE Output あり: 0 件\r\n\r\n"},
        {"one Seq Scan, one Hash Join, a Hash",
         PlanOf({Node(u"Seq Scan on a"), Node(u"Hash"), Node(u"Hash Join")}),
         u"ルート全体の総評\r\n対象ノード数: 3\r\n最長実測時間: 0.000 ms\r\n"
         u"Seq Scan: 1 件 / Sort: 0 件 / Hash Join: 1 件\r\n\r\n"
         u"Buffers 情報あり: 0 件 / VERBOSE Output あり: 0 件\r\n\r\n" +
             kSeqScan},
        {"two Hash Joins", PlanOf({Node(u"Hash Join"), Node(u"Hash Join")}),
         u"ルート全体の総評\r\n対象ノード数: 2\r\n最長実測時間: 0.000 ms\r\n"
         u"Seq Scan: 0 件 / Sort: 0 件 / Hash Join: 2 件\r\n\r\n"
         u"Buffers 情報あり: 0 件 / VERBOSE Output あり: 0 件\r\n\r\n" +
             kHashJoins},
        {"one name counts for two counters", PlanOf({Node(u"Sort over Seq Scan")}),
         u"ルート全体の総評\r\n対象ノード数: 1\r\n最長実測時間: 0.000 ms\r\n"
         u"Seq Scan: 1 件 / Sort: 1 件 / Hash Join: 0 件\r\n\r\n"
         u"Buffers 情報あり: 0 件 / VERBOSE Output あり: 0 件\r\n\r\n" +
             kSeqScan + kSort},
        {"counting is case-sensitive", PlanOf({Node(u"seq scan sort hash join")}),
         u"ルート全体の総評\r\n対象ノード数: 1\r\n最長実測時間: 0.000 ms\r\n"
         u"Seq Scan: 0 件 / Sort: 0 件 / Hash Join: 0 件\r\n\r\n"
         u"Buffers 情報あり: 0 件 / VERBOSE Output あり: 0 件\r\n\r\n"},
        {"buffers and output nodes", PlanOf({withBuffers, withOutput}),
         u"ルート全体の総評\r\n対象ノード数: 2\r\n最長実測時間: 2.000 ms\r\n"
         u"Seq Scan: 0 件 / Sort: 0 件 / Hash Join: 0 件\r\n\r\n"
         u"Buffers 情報あり: 1 件 / VERBOSE Output あり: 2 件\r\n\r\n" +
             kBuffers},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BuildRootAssessment(c.plan), c.expected) << c.what;
}

TEST(BuildRootAssessment, SectionsAndTheirSpacing) {
    // The plan of these cases has one unmeasured Seq Scan, so this head and the Seq Scan remark
    // stay the same in every case. What stands between them is the section under test with its
    // blank lines.
    const std::u16string head = u"ルート全体の総評\r\n対象ノード数: 1\r\n最長実測時間: 0.000 ms\r\n"
                                u"Seq Scan: 1 件 / Sort: 0 件 / Hash Join: 0 件\r\n\r\n"
                                u"Buffers 情報あり: 0 件 / VERBOSE Output あり: 0 件\r\n\r\n";
    // Takes the four texts in the order execution, planning, settings, details. An empty string
    // means that the section is left out, heading and blank line included. All four have the same
    // type, so swapped arguments would still compile.
    const auto plan = [](std::u16string execution, std::u16string planning, std::u16string settings,
                         std::u16string details) {
        ParsedPlan p = PlanOf({Node(u"Seq Scan on a")});
        p.executionTime = std::move(execution);
        p.planningTime = std::move(planning);
        p.settings = std::move(settings);
        p.planningDetails = std::move(details);
        return p;
    };
    // The blank line belongs to the planning time and not to the execution time: with the
    // execution time alone the first remark follows directly on the next line, and with both lines
    // the gap comes after the second. Settings and planning details each end with a blank line of
    // their own.
    const struct {
        const char *what;
        ParsedPlan plan;
        std::u16string expected;
    } cases[] = {
        {"execution time only: no blank line after it",
         plan(u"Execution Time: 5.000 ms", u"", u"", u""),
         head + u"Execution Time: 5.000 ms\r\n" + kSeqScan},
        {"planning time only: one blank line after it",
         plan(u"", u"Planning Time: 1.000 ms", u"", u""),
         head + u"Planning Time: 1.000 ms\r\n\r\n" + kSeqScan},
        {"settings: the section and its remark",
         plan(u"", u"", u"Settings: work_mem = '64MB'\r\nrandom_page_cost = '1.1'", u""),
         head + u"Settings\r\nSettings: work_mem = '64MB'\r\nrandom_page_cost = '1.1'\r\n\r\n" +
             kSeqScan + kSettings},
        {"planning details", plan(u"", u"", u"", u"Buffers: shared hit=3"),
         head + u"Planning Details\r\nBuffers: shared hit=3\r\n\r\n" + kSeqScan},
        {"execution before planning",
         plan(u"Execution Time: 5.000 ms", u"Planning Time: 1.000 ms", u"", u""),
         head + u"Execution Time: 5.000 ms\r\nPlanning Time: 1.000 ms\r\n\r\n" + kSeqScan},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BuildRootAssessment(c.plan), c.expected) << c.what;
}

// Every section and every rated line at once, in their fixed order.
TEST(BuildRootAssessment, EverythingInOrder) {
    // Serves as the root, as the last node in the list, and is the source of two remarks: its
    // 1500.25 ms is the longest time and above one second, and its detail line is the only one
    // that counts for Buffers.
    PlanNode scan = Node(u"Seq Scan on a", 1500.25, 1, {u"Buffers: shared read=7"});
    // Two Hash Joins are the fewest that bring their remark, and the single Sort brings its own.
    ParsedPlan plan =
        PlanOf({Node(u"Hash Join", 10.0), Node(u"Hash Join", 20.0), Node(u"Sort", 30.0), scan});
    plan.executionTime = u"Execution Time: 1600.000 ms";
    plan.planningTime = u"Planning Time: 0.250 ms";
    plan.settings = u"Settings: work_mem = '64MB'";
    plan.planningDetails = u"Buffers: shared hit=12";
    // Spelled out in full, without the constants above, so the order can be read here. The remarks
    // are not sorted by rating: the low one on Hash Joins comes before the medium one on Buffers.
    // The Buffers counter stays at 1 although the planning details hold a Buffers text too.
    EXPECT_EQ(
        BuildRootAssessment(plan),
        u"ルート全体の総評\r\n"
        u"対象ノード数: 4\r\n"
        u"最長実測時間: 1500.250 ms\r\n"
        u"Seq Scan: 1 件 / Sort: 1 件 / Hash Join: 2 件\r\n\r\n"
        u"Buffers 情報あり: 1 件 / VERBOSE Output あり: 0 件\r\n\r\n"
        u"Execution Time: 1600.000 ms\r\n"
        u"Planning Time: 0.250 ms\r\n\r\n"
        u"Settings\r\nSettings: work_mem = '64MB'\r\n\r\n"
        u"Planning Details\r\nBuffers: shared hit=12\r\n\r\n"
        u"[高] 実行時間が 1 秒を超えています。最上位の重い枝から優先的に対処してください。\r\n"
        u"[中] Seq Scan "
        u"が含まれています。フィルタ列・結合列のインデックス設計を見直す余地があります。\r\n"
        u"[中] Sort が発生しています。ORDER BY / GROUP BY "
        u"のキーに沿った索引が有効か確認してください。\r\n"
        u"[低] Hash Join が複数あります。統計情報の更新と join 順序の見直しも候補です。\r\n"
        u"[中] Buffers 情報があります。shared read、temp read/write、written "
        u"の有無を確認してください。\r\n"
        u"[低] Settings 情報があります。通常値から変更された実行時設定を確認してください。\r\n");
}

// Two plans pasted one after the other: only the second is the root, yet every node counts.
TEST(BuildRootAssessment, SeveralTopLevelPlansAllCount) {
    // The first plan is one slow Seq Scan, the second a fast Hash Join over two scans and a Hash.
    // That puts the longest time outside the root's tree, where a walk from the root would miss
    // it.
    const std::u16string text =
        u"Seq Scan on a  (cost=0.00..35.50 rows=2550 width=4) (actual time=0.010..1200.500 "
        u"rows=2550 loops=1)\n"
        u"Execution Time: 1200.700 ms\n"
        u"Hash Join  (cost=1.02..2.10 rows=3 width=8) (actual time=0.040..0.060 rows=3 loops=1)\n"
        u"  Hash Cond: (b.id = c.id)\n"
        u"  ->  Seq Scan on b  (cost=0.00..1.03 rows=3 width=4) (actual time=0.005..0.007 rows=3 "
        u"loops=1)\n"
        u"  ->  Hash  (cost=1.01..1.01 rows=1 width=4) (actual time=0.010..0.011 rows=1 loops=1)\n"
        u"        ->  Seq Scan on c  (cost=0.00..1.01 rows=1 width=4) (actual time=0.004..0.005 "
        u"rows=1 loops=1)\n"
        u"Execution Time: 0.100 ms\n";
    ParsedPlan plan;
    std::u16string error;
    ASSERT_TRUE(ParsePlanText(text, plan, error)) << ToUtf8(error);
    // Nodes are numbered in text order: the scan on a is 0, the Hash Join 1. The check stops the
    // test early if the root is another node, since the text below would then prove something
    // else.
    ASSERT_EQ(plan.rootIndex, 1);
    // Five nodes and three scans come from both plans, as does the longest time of 1200.500 ms,
    // which brings the remark on slowness. The execution time shown is the 0.100 ms of the second
    // plan.
    EXPECT_EQ(BuildRootAssessment(plan),
              u"ルート全体の総評\r\n"
              u"対象ノード数: 5\r\n"
              u"最長実測時間: 1200.500 ms\r\n"
              u"Seq Scan: 3 件 / Sort: 0 件 / Hash Join: 1 件\r\n\r\n"
              u"Buffers 情報あり: 0 件 / VERBOSE Output あり: 0 件\r\n\r\n"
              u"Execution Time: 0.100 ms\r\n" +
                  kSlow + kSeqScan);
}

// Qt sets the process locale from the environment; a comma-decimal locale must not leak
// into the numbers.
TEST(BuildRootAssessment, NumbersIgnoreTheProcessLocale) {
    // Several languages and spellings, because the installed locales and their names differ
    // between systems. One that can be set is enough.
    const char *commaLocales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8", "de_DE", "fr_FR"};
    const char *chosen = nullptr;
    for (const char *name : commaLocales) {
        // A null result means that the locale is not available and leaves the current one in
        // place. On success the locale is already active for the whole process, so the loop stops
        // here.
        if (std::setlocale(LC_ALL, name)) {
            chosen = name;
            break;
        }
    }
    // Without such a locale the comparison would pass and prove nothing, so the test reports
    // itself as skipped.
    if (!chosen)
        GTEST_SKIP() << "no comma-decimal locale installed";
    // The text must be built while the comma locale is still active. The "C" locale is put back
    // before the check, so the tests that run later in this process do not inherit it.
    const std::u16string text = BuildRootAssessment(PlanOf({Node(u"Result", 1234.5)}));
    std::setlocale(LC_ALL, "C");
    // A number formatted by the process locale would read 1234,500 here, and the search would find
    // nothing.
    EXPECT_NE(text.find(u"最長実測時間: 1234.500 ms\r\n"), std::u16string::npos) << chosen;
}
