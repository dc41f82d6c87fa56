// The built-in sample through the analysis: the advice of every node, the whole-plan
// assessment and the report shown right after loading.
#include "advice_sentences.h"

#include "analysis/node_advice.h"
#include "analysis/node_report.h"
#include "analysis/root_assessment.h"
#include "plan/plan_parser.h"
#include "plan/sample_plan.h"

#include <gtest/gtest.h>

using namespace vendrel;

namespace {

// Parses the sample afresh on each call, so no test can alter the plan of another. It uses
// EXPECT_TRUE because the ASSERT macros return without a value and do not compile in a function
// that returns one; after a failure the caller still gets the plan as the parser left it.
ParsedPlan ParseSample() {
    ParsedPlan plan;
    std::u16string error;
    EXPECT_TRUE(ParsePlanText(SamplePlanText, plan, error));
    return plan;
}

// The advice of the lower Sort, where it is the sole finding and so carries number 1. The upper
// Sort gets the same text as number 2, because its misestimate comes first.
const std::u16string kSortAdvice =
    u"問題点と改善策\r\n"
    u"[中] 問題1: Sort "
    u"が発生しています。並び替えコストが追加され、メモリや一時領域の消費につながります。\r\n"
    u"    改善案: Sort Key に合うインデックスで順序を満たせないか確認してください。\r\n";

} // namespace

TEST(SampleAnalysis, PlanTotalIsTheRootTime) {
    // An exact comparison of doubles: the parsed figure has to be the very value of the literal.
    // It is the root's 160.025 ms and not the slightly larger Execution Time of 160.063 ms.
    EXPECT_EQ(PlanTotalMs(ParseSample()), 160.025);
}

TEST(SampleAnalysis, AdviceOfEveryNode) {
    const ParsedPlan plan = ParseSample();
    // Has to stop the test on another size, since the loop below runs over the nodes and reads the
    // expected array, which has ten entries, at the same index.
    ASSERT_EQ(plan.nodes.size(), 10u);
    const std::u16string nothing(advice::kOnlyNothingFound);
    // The entries follow the node numbers, so their order must match the order of the sample's
    // text. The share of the Partial HashAggregate is 41.730 / 160.025, about 26 percent. For the
    // Parallel Seq Scan the same sum, 399.624 / 160.025, would give about 250 percent, which is
    // why its text names the time alone.
    const std::u16string expected[10] = {
        // Limit
        nothing,
        // upper Sort: the misestimate, 1001/11 = 91, comes before the sort evaluated first
        u"問題点と改善策\r\n"
        u"[高] 問題1: 推定行数 1000 に対し実測行数 10 と、約 91 "
        u"倍の乖離があります。プランナが不適切な実行計画を選ぶ原因になります。\r\n"
        u"    改善案: ANALYZE "
        u"で統計情報を更新し、条件列のデータ分布や列間の相関(拡張統計の追加)"
        u"を確認してください。\r\n"
        u"[中] 問題2: Sort "
        u"が発生しています。並び替えコストが追加され、メモリや一時領域の消費につながります。\r\n"
        u"    改善案: Sort Key に合うインデックスで順序を満たせないか確認してください。\r\n",
        // Finalize GroupAggregate
        nothing,
        // Gather Merge
        nothing,
        // lower Sort
        kSortAdvice,
        // Partial HashAggregate: 41.730 ms of 160.025 ms
        u"問題点と改善策\r\n"
        u"[高] 問題1: このノード自身の処理時間が 41.730 ms(全体の約 "
        u"26%)を占めており、ボトルネック候補です。\r\n"
        u"    改善案: "
        u"この処理自体(スキャン・結合・ソートなど)"
        u"を優先調査してください。子ノード分の時間は含まれていません。\r\n",
        // Hash Join
        u"問題点と改善策\r\n"
        u"[中] 問題1: Hash Join "
        u"です。結合前にハッシュ作成が必要で、行数次第ではメモリ負荷が上がります。\r\n"
        u"    改善案: "
        u"結合列の索引と統計情報を確認し、推定行数が大きくずれていないか見てください。\r\n",
        // Parallel Seq Scan: three loops outgrow the plan total, so no percentage
        u"問題点と改善策\r\n"
        u"[高] 問題1: フィルタ付きの Seq Scan "
        u"です。読み取り行数が増えやすく、全表走査に近い動きになる可能性があります。\r\n"
        u"    改善案: Filter "
        u"に使っている列へ索引を追加するか、複合インデックス化を検討してください。\r\n"
        u"[高] 問題2: このノード自身の処理時間が 399.624 ms と大きく、ボトルネック候補です。\r\n"
        u"    改善案: "
        u"この処理自体(スキャン・結合・ソートなど)"
        u"を優先調査してください。子ノード分の時間は含まれていません。\r\n",
        // Hash
        nothing,
        // Seq Scan on public.book b
        nothing,
    };
    // The same total serves every node, as each percentage is a share of the whole plan.
    const double total = PlanTotalMs(plan);
    for (size_t i = 0; i < plan.nodes.size(); ++i)
        EXPECT_EQ(BuildNodeAdvice(plan.nodes[i], total), expected[i]) << "node " << i;
}

TEST(SampleAnalysis, WholeAssessment) {
    // The Parallel Seq Scan counts as a Seq Scan, which makes two. Planning Details holds a
    // Buffers line, yet the Buffers counter is 0, since it looks at nodes. The single Hash Join
    // and the 160.025 ms stay below their limits and bring no remark.
    EXPECT_EQ(BuildRootAssessment(ParseSample()),
              u"ルート全体の総評\r\n"
              u"対象ノード数: 10\r\n"
              u"最長実測時間: 160.025 ms\r\n"
              u"Seq Scan: 2 件 / Sort: 2 件 / Hash Join: 1 件\r\n"
              u"\r\n"
              u"Buffers 情報あり: 0 件 / VERBOSE Output あり: 0 件\r\n"
              u"\r\n"
              u"Execution Time: 160.063 ms\r\n"
              u"Planning Time: 3.333 ms\r\n"
              u"\r\n"
              u"Planning Details\r\n"
              u"Buffers: shared hit=115 read=10 dirtied=1\r\n"
              u"Memory: used=52kB allocated=64kB\r\n"
              u"\r\n"
              u"[中] Seq Scan "
              u"が含まれています。フィルタ列・結合列のインデックス設計を見直す余地があります。\r\n"
              u"[中] Sort が発生しています。ORDER BY / GROUP BY "
              u"のキーに沿った索引が有効か確認してください。\r\n");
}

TEST(SampleAnalysis, RootReportAfterLoading) {
    const ParsedPlan plan = ParseSample();
    // The node's own time is its total less that of its child, the upper Sort: 160.025 - 160.020 =
    // 0.005 ms. There is no Other Details section in this report, and the advice follows the
    // figures directly.
    EXPECT_EQ(
        BuildNodeReport(plan, plan.rootIndex),
        u"Limit\r\n"
        u"cost=19590.58..19590.60\r\n"
        u"rows (推定)=10\r\n"
        u"actual time=157.330..160.025 ms\r\n"
        u"rows (実測)=10\r\n"
        u"loops=1\r\n"
        u"自ノード時間=0.005 ms\r\n"
        u"\r\n"
        u"問題点と改善策\r\n"
        u"[低] 問題1: このノード単体では目立つ問題は見つかっていません。\r\n"
        u"    改善案: 推定行数と実行行数の差、親ノードへの波及を中心に確認してください。\r\n");
}

TEST(SampleAnalysis, UpperSortReport) {
    // Index 1 is the upper Sort. Unlike the Limit it has detail lines, which appear between the
    // figures and the advice, and the advice is the same text that BuildNodeAdvice gives for this
    // node above.
    EXPECT_EQ(
        BuildNodeReport(ParseSample(), 1),
        u"Sort\r\n"
        u"cost=19590.58..19593.08\r\n"
        u"rows (推定)=1000\r\n"
        u"actual time=157.328..160.020 ms\r\n"
        u"rows (実測)=10\r\n"
        u"loops=1\r\n"
        u"自ノード時間=0.276 ms\r\n"
        u"\r\n"
        u"Other Details\r\n"
        u"Sort Key: (count(*)) DESC, b.book_id\r\n"
        u"Sort Method: top-N heapsort  Memory: 26kB\r\n"
        u"\r\n"
        u"問題点と改善策\r\n"
        u"[高] 問題1: 推定行数 1000 に対し実測行数 10 と、約 91 "
        u"倍の乖離があります。プランナが不適切な実行計画を選ぶ原因になります。\r\n"
        u"    改善案: ANALYZE "
        u"で統計情報を更新し、条件列のデータ分布や列間の相関(拡張統計の追加)"
        u"を確認してください。\r\n"
        u"[中] 問題2: Sort "
        u"が発生しています。並び替えコストが追加され、メモリや一時領域の消費につながります。\r\n"
        u"    改善案: Sort Key に合うインデックスで順序を満たせないか確認してください。\r\n");
}
