// The eight advice rules, their bounds, the fallback entry, the ordering and the text.
#include "advice_sentences.h"

#include "analysis/node_advice.h"
#include "plan/plan_assembler.h"
#include "plan/text_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace vendrel;

namespace {

// What the cases expect when no rule fires: the fallback takes the low label and the number 1,
// like any other entry.
const std::u16string kNothingLine =
    std::u16string(u"[低] 問題1: ") + std::u16string(advice::kNothingFound);

// Every entry line of an advice text ("[高] 問題1: ..."), without the heading and remedies.
std::vector<std::u16string> ProblemLines(const std::u16string &advice) {
    std::vector<std::u16string> lines;
    // The heading is skipped by its length and not checked here; the tests that compare the whole
    // text do that. A text no longer than the heading gives no lines.
    size_t start = advice::kHeading.size();
    while (start < advice.size()) {
        // A last line without a line break still counts and ends with the text. The start then
        // moves past the end, which stops the loop.
        size_t end = advice.find(u"\r\n", start);
        if (end == std::u16string::npos)
            end = advice.size();
        std::u16string line = advice.substr(start, end - start);
        // Everything but a remedy is kept, so an unexpected line makes the comparison with the
        // expected problem fail too.
        if (!line.starts_with(u"    改善案: "))
            lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

// Named compares against this text to decide whether the node gets a first detail line.
constexpr std::u16string_view kFallbackCard = u"Rows and timing are shown in the card footer.";

// A node whose card text is cardText: its first detail line, or no line for the fallback
// text; more detail lines follow it.
PlanNode Named(std::u16string_view name, std::u16string_view cardText,
               const std::vector<std::u16string> &more = {}) {
    PlanAssembler assembler;
    assembler.AddNode(name);
    if (cardText != kFallbackCard)
        assembler.AddDetailLine(cardText);
    // When cardText is the fallback, the first of these becomes the node's first detail line.
    for (const std::u16string &line : more)
        assembler.AddDetailLine(line);
    return assembler.Finish().nodes.front();
}

// The figures are set directly instead of being parsed from a plan line, so a test can hit a bound
// exactly or use values such as -5 rows. The defaults keep the other rules quiet: the name Result
// matches no name rule, and an estimate of 0 rows switches the misestimate rule off.
PlanNode Measured(int64_t loops, double selfMs, int64_t planRows = 0, int64_t actualRows = 0,
                  std::u16string_view name = u"Result",
                  std::u16string_view cardText = kFallbackCard,
                  const std::vector<std::u16string> &more = {}) {
    PlanNode node = Named(name, cardText, more);
    node.hasActual = true;
    node.loops = loops;
    node.selfTimeMs = selfMs;
    node.planRows = planRows;
    node.actualRows = actualRows;
    return node;
}

} // namespace

TEST(SeverityLabel, LabelsAndFallback) {
    // Only 1 and 2 have labels of their own. Every other number, from 0 and negative values to
    // both ends of the int32_t range, is labelled like 3.
    const struct {
        int32_t severity;
        std::u16string label;
    } cases[] = {{1, u"[高]"},  {2, u"[中]"}, {3, u"[低]"},         {0, u"[低]"},
                 {-1, u"[低]"}, {4, u"[低]"}, {INT32_MAX, u"[低]"}, {INT32_MIN, u"[低]"}};
    for (const auto &c : cases)
        EXPECT_EQ(SeverityLabel(c.severity), c.label) << c.severity;
}

TEST(AddIssue, AppendsCopiesAtTheEnd) {
    std::vector<NodeIssue> issues;
    std::u16string problem = u"first";
    AddIssue(issues, 2, problem, u"remedy one");
    // Changing the variable after the call shows that the first issue holds its own text and does
    // not refer to the caller's.
    problem = u"changed";
    // The second issue is the more severe one and still ends up last: AddIssue does not sort.
    AddIssue(issues, 1, u"second", u"remedy two");
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[0].severity, 2);
    EXPECT_EQ(issues[0].problem, u"first");
    EXPECT_EQ(issues[0].remedy, u"remedy one");
    EXPECT_EQ(issues[1].severity, 1);
    EXPECT_EQ(issues[1].problem, u"second");
    EXPECT_EQ(issues[1].remedy, u"remedy two");
}

// All eight rules at once: every sentence, the labels, the numbering, the stable order of
// equal severities and the closing line break.
TEST(BuildNodeAdvice, EveryRuleFiresInSeverityThenRuleOrder) {
    // One node that meets every rule. The name holds all four name patterns and the card text has
    // the filter; 11 loops are over the bound of 10; 120.5 of 200 ms is 60.25%, printed as 60; 99
    // rows against 1 give (99 + 1) / (1 + 1) = 50; and the buffer line has a read.
    const PlanNode node = Measured(11, 120.5, 99, 1, u"Nested Loop Seq Scan Sort Hash Join",
                                   u"Filter: (a > 1)", {u"Buffers: shared read=5"});

    // The numbers are given after the sorting, so they run from 1 to 8 across the change from high
    // to medium.
    EXPECT_EQ(
        BuildNodeAdvice(node, 200.0),
        u"問題点と改善策\r\n"
        u"[高] 問題1: フィルタ付きの Seq Scan "
        u"です。読み取り行数が増えやすく、全表走査に近い動きになる可能性があります。\r\n"
        u"    改善案: Filter "
        u"に使っている列へ索引を追加するか、複合インデックス化を検討してください。\r\n"
        u"[高] 問題2: Nested Loop です。内側の処理が何度も繰り返されると急激に重くなります。\r\n"
        u"    改善案: "
        u"内側テーブルの条件列へ索引を追加し、外側行数を早い段階で減らしてください。\r\n"
        u"[高] 問題3: このノードは 11 "
        u"回繰り返されています。反復回数が多く、累積コストが大きくなっています。\r\n"
        u"    改善案: 前段で行数を減らすか、反復参照を避ける結合順・集約順を検討してください。\r\n"
        u"[高] 問題4: このノード自身の処理時間が 120.500 ms(全体の約 "
        u"60%)を占めており、ボトルネック候補です。\r\n"
        u"    改善案: "
        u"この処理自体(スキャン・結合・ソートなど)"
        u"を優先調査してください。子ノード分の時間は含まれていません。\r\n"
        u"[高] 問題5: 推定行数 99 に対し実測行数 1 と、約 50 "
        u"倍の乖離があります。プランナが不適切な実行計画を選ぶ原因になります。\r\n"
        u"    改善案: ANALYZE "
        u"で統計情報を更新し、条件列のデータ分布や列間の相関(拡張統計の追加)"
        u"を確認してください。\r\n"
        u"[中] 問題6: Sort "
        u"が発生しています。並び替えコストが追加され、メモリや一時領域の消費につながります。\r\n"
        u"    改善案: Sort Key に合うインデックスで順序を満たせないか確認してください。\r\n"
        u"[中] 問題7: Hash Join "
        u"です。結合前にハッシュ作成が必要で、行数次第ではメモリ負荷が上がります。\r\n"
        u"    改善案: "
        u"結合列の索引と統計情報を確認し、推定行数が大きくずれていないか見てください。\r\n"
        u"[中] 問題8: Buffers 情報に read / written / temp "
        u"が含まれています。ディスク読み書きや一時領域利用が発生している可能性があります。\r\n"
        u"    改善案: shared hit だけで済んでいるか、temp read/write が多くないか、work_mem "
        u"や索引設計を確認してください。\r\n");
}

TEST(BuildNodeAdvice, NodeWithoutFiguresGetsOnlyTheFallbackEntry) {
    // A plain EXPLAIN Seq Scan without a filter: no figures, no card filter, no buffers.
    PlanNode node =
        Named(u"Seq Scan on public.book b", u"Rows and timing are shown in the card footer.");
    // An estimate without a measured row count must not be taken for a misestimate of 1000 against
    // 0.
    node.planRows = 1000;
    EXPECT_EQ(BuildNodeAdvice(node, 0.0), advice::kOnlyNothingFound);
    // A default-constructed node, to which no name or detail line was added, must get the same
    // text.
    EXPECT_EQ(BuildNodeAdvice(PlanNode{}, 0.0), advice::kOnlyNothingFound);
}

// The name rules look for case-sensitive substrings; the filtered-scan rule also needs
// "Filter:" in the card text, not merely somewhere in the detail lines.
TEST(BuildNodeAdvice, NameAndCardTextRules) {
    // Each expected line carries the number 1 because no case here fires more than one rule.
    const std::u16string filtered =
        std::u16string(u"[高] 問題1: ") + std::u16string(advice::kFilteredScan);
    const std::u16string sort = std::u16string(u"[中] 問題1: ") + std::u16string(advice::kSort);
    const std::u16string hashJoin =
        std::u16string(u"[中] 問題1: ") + std::u16string(advice::kHashJoin);
    const std::u16string nestedLoop =
        std::u16string(u"[高] 問題1: ") + std::u16string(advice::kNestedLoop);
    // The near misses matter most. Hash is not Hash Join, an Index Scan with a filter is not a Seq
    // Scan, and a lower-case name or filter does not match. Incremental Sort does match, because
    // Sort may stand anywhere in the name. A Join Filter adds nothing to a Nested Loop, whose name
    // has no Seq Scan.
    const struct {
        std::u16string name;
        std::u16string cardText;
        std::u16string problem;
    } cases[] = {
        {u"Parallel Seq Scan on public.rental r", u"Filter: (x > 1)", filtered},
        {u"Seq Scan on t", u"Join Filter: (a = b)",
         filtered}, // "Filter:" anywhere in the card line
        {u"Seq Scan on t", u"Rows and timing are shown in the card footer.", kNothingLine},
        {u"Seq Scan on t", u"filter: (x > 1)", kNothingLine},
        {u"Index Scan using t_pkey on t", u"Filter: (x > 1)", kNothingLine},
        {u"seq scan on t", u"Filter: (x > 1)", kNothingLine},
        {u"Sort", u"Sort Key: a", sort},
        {u"Incremental Sort", u"Sort Key: a, b", sort},
        {u"Hash Join", u"Hash Cond: (a = b)", hashJoin},
        {u"Hash", u"Rows and timing are shown in the card footer.", kNothingLine},
        {u"Nested Loop Left Join", u"Join Filter: (a = b)", nestedLoop},
        {u"Merge Join", u"Merge Cond: (a = b)", kNothingLine},
    };
    for (const auto &c : cases) {
        const std::u16string text = BuildNodeAdvice(Named(c.name, c.cardText), 0.0);
        // Comparing with a list of one entry also catches a second rule that fires by mistake.
        EXPECT_EQ(ProblemLines(text), std::vector<std::u16string>{c.problem})
            << ToUtf8(c.name) << " / " << ToUtf8(c.cardText);
    }
}

// Bounds of the loop, self-time and misestimate rules, and printf's rounding of "%.0f".
TEST(BuildNodeAdvice, MeasuredFigureBounds) {
    // The loop, self-time and misestimate rules all report the high severity, so one prefix serves
    // every case that fires.
    const auto high = [](std::u16string_view problem) {
        return u"[高] 問題1: " + std::u16string(problem);
    };
    // The same rows as the 9/0 case below, which does fire; without measured figures they must
    // give nothing.
    PlanNode unmeasured = Measured(0, 0.0, 9, 0);
    unmeasured.hasActual = false;
    // Loops fire above 10. Without a total, the self time must exceed 50 ms: 50.0 stays quiet and
    // 50.001 fires. With a total, the share must reach 20%, so 20.0 of 100 fires and 19.999 does
    // not. A tiny time is ignored whatever its share: 0.9 of 4 ms is 22.5% and stays quiet, while
    // 1.0 of 4 fires.
    const struct {
        const char *what;
        PlanNode node;
        // A total of 0 leaves no share to work out. A self time above the total, 60 against 50,
        // gets the sentence without a percentage as well.
        double totalMs;
        // The misestimate factor adds 1 to both row counts and divides the larger by the smaller.
        // So 9/0 gives 10 / 1 = 10 and fires, 8/0 gives 9 and does not, and 1/19 gives 20 / 2 = 10
        // in the other direction. 20/1 gives 21 / 2 = 10.5, printed as 10 because halves round to
        // even. An actual of -5 is counted as 0, giving 10 again, but the sentence shows -5.
        std::u16string problem;
    } cases[] = {
        {"loops 10", Measured(10, 0.0), 0.0, kNothingLine},
        {"loops 11", Measured(11, 0.0), 0.0,
         high(u"このノードは 11 "
              u"回繰り返されています。反復回数が多く、累積コストが大きくなっています。")},
        {"self 50.0, total 0", Measured(1, 50.0), 0.0, kNothingLine},
        {"self 50.001, total 0", Measured(1, 50.001), 0.0,
         high(u"このノード自身の処理時間が 50.001 ms と大きく、ボトルネック候補です。")},
        {"self 20.0, total 100", Measured(1, 20.0), 100.0,
         high(u"このノード自身の処理時間が 20.000 ms(全体の約 "
              u"20%)を占めており、ボトルネック候補です。")},
        {"self 19.999, total 100", Measured(1, 19.999), 100.0, kNothingLine},
        {"self 0.9, total 4", Measured(1, 0.9), 4.0, kNothingLine},
        {"self 1.0, total 4", Measured(1, 1.0), 4.0,
         high(u"このノード自身の処理時間が 1.000 ms(全体の約 "
              u"25%)を占めており、ボトルネック候補です。")},
        {"self equal to total", Measured(1, 100.0), 100.0,
         high(u"このノード自身の処理時間が 100.000 ms(全体の約 "
              u"100%)を占めており、ボトルネック候補です。")},
        {"self above total", Measured(3, 60.0), 50.0,
         high(u"このノード自身の処理時間が 60.000 ms と大きく、ボトルネック候補です。")},
        {"share 22.5 rounds to even", Measured(1, 1.125), 5.0,
         high(u"このノード自身の処理時間が 1.125 ms(全体の約 "
              u"22%)を占めており、ボトルネック候補です。")},
        {"rows 9/0, factor 10", Measured(1, 0.0, 9, 0), 0.0,
         high(u"推定行数 9 に対し実測行数 0 と、約 10 "
              u"倍の乖離があります。プランナが不適切な実行計画を選ぶ原因になります。")},
        {"rows 8/0, factor 9", Measured(1, 0.0, 8, 0), 0.0, kNothingLine},
        {"rows 1/19, factor 10 upwards", Measured(1, 0.0, 1, 19), 0.0,
         high(u"推定行数 1 に対し実測行数 19 と、約 10 "
              u"倍の乖離があります。プランナが不適切な実行計画を選ぶ原因になります。")},
        {"factor 10.5 rounds to even", Measured(1, 0.0, 20, 1), 0.0,
         high(u"推定行数 20 に対し実測行数 1 と、約 10 "
              u"倍の乖離があります。プランナが不適切な実行計画を選ぶ原因になります。")},
        {"negative actual rows count as 0, shown as stored", Measured(1, 0.0, 9, -5), 0.0,
         high(u"推定行数 9 に対し実測行数 -5 と、約 10 "
              u"倍の乖離があります。プランナが不適切な実行計画を選ぶ原因になります。")},
        {"planRows 0", Measured(1, 0.0, 0, 1000000), 0.0, kNothingLine},
        {"no measured figures", unmeasured, 0.0, kNothingLine},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ProblemLines(BuildNodeAdvice(c.node, c.totalMs)),
                  std::vector<std::u16string>{c.problem})
            << c.what;
    }
}

TEST(BuildNodeAdvice, BufferLines) {
    const std::u16string io = std::u16string(u"[中] 問題1: ") + std::u16string(advice::kBufferIo);
    // Hits and dirtied blocks alone stay quiet, as does a WAL line. A read or written count fires,
    // for shared and temp blocks alike, and so does an I/O Timings line with a read or write time.
    // Two matching lines still give one entry.
    const struct {
        std::vector<std::u16string> lines;
        bool fires;
    } cases[] = {
        {{}, false},
        {{u"Buffers: shared hit=42"}, false},
        {{u"Buffers: shared hit=115 dirtied=1"}, false},
        {{u"WAL: records=1 fpi=0 bytes=100"}, false},
        {{u"Buffers: shared hit=42 read=3"}, true},
        {{u"Buffers: shared written=3"}, true},
        {{u"Buffers: temp written=12"}, true},
        {{u"I/O Timings: shared read=0.512"}, true},
        {{u"I/O Timings: temp write=0.250"}, true},
        {{u"Buffers: shared hit=1", u"Buffers: temp read=3 written=4"}, true}, // one issue only
    };
    for (const auto &c : cases) {
        const PlanNode node =
            Named(u"Result", u"Rows and timing are shown in the card footer.", c.lines);
        // The first case has no lines, so the message must not call back() on it.
        EXPECT_EQ(ProblemLines(BuildNodeAdvice(node, 0.0)),
                  std::vector<std::u16string>{c.fires ? io : kNothingLine})
            << (c.lines.empty() ? std::string("none") : ToUtf8(c.lines.back()));
    }

    // Only the buffer lines are searched, not the other detail lines.
    const PlanNode node = Named(u"Result", u"Rows and timing are shown in the card footer.",
                                {u"Heap Blocks: read=12"});
    // The heap line contains read=12, so a search through all the detail lines would fire here.
    EXPECT_EQ(BuildNodeAdvice(node, 0.0), advice::kOnlyNothingFound);
}
