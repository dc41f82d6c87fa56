/*
 * Builds the Japanese advice text for one plan node from fixed rules. BuildNodeAdvice has
 * CollectIssues check the node's name, card text, loops, self time, row counts and buffer lines,
 * then sorts the findings by severity and prints them as a numbered list of problems and remedies.
 * The rules are independent, so one node can trigger several. Their order in the code matters,
 * because it decides the order among findings of equal severity.
 */
#include "analysis/node_advice.h"

#include "plan/format.h"
#include "plan/text_util.h"

#include <algorithm>

namespace vendrel {

namespace {

// Smaller numbers are more severe, so an ascending sort puts the urgent findings first.
constexpr int32_t kHigh = 1;
constexpr int32_t kMedium = 2;
constexpr int32_t kLow = 3;

constexpr int64_t kManyLoops = 10;             // more than this many loops is a remark
constexpr double kLargeSelfTimeMs = 50.0;      // strict bound, whatever the plan total
constexpr double kSelfTimeShareOfTotal = 0.2;  // inclusive share of the plan total...
constexpr double kMinSelfTimeForShareMs = 1.0; // ...but only from one millisecond up
constexpr double kMisestimateFactor = 10.0;    // inclusive

// Of a 10 ms plan, 2 ms is exactly the 20 % share and counts. Of a 2 ms plan, 0.9 ms is 45 % but
// under one millisecond and does not. 60 ms counts even in a plan of 1000 ms.
bool HasLargeSelfTime(double selfMs, double totalMs) {
    if (selfMs > kLargeSelfTimeMs)
        return true;
    return totalMs > 0.0 && selfMs >= kSelfTimeShareOfTotal * totalMs &&
           selfMs >= kMinSelfTimeForShareMs;
}

std::u16string SelfTimeProblem(double selfMs, double totalMs) {
    // A repeated node's self time, summed over its loops, can outgrow the root's time;
    // a share above 100 % would mislead, so the share is shown only up to the total.
    if (totalMs > 0.0 && selfMs <= totalMs) {
        // 30 ms of 120 ms is shown as 25 %. The test above also keeps a zero total out of the
        // division.
        return Format(u"このノード自身の処理時間が %.3f ms(全体の約 "
                      u"%.0f%%)を占めており、ボトルネック候補です。",
                      selfMs, selfMs * 100.0 / totalMs);
    }
    return Format(u"このノード自身の処理時間が %.3f ms と大きく、ボトルネック候補です。", selfMs);
}

// How far the estimate is off, in either direction; 0 when there is nothing to compare.
double MisestimateFactor(const PlanNode &node) {
    // Returning 0 stays below kMisestimateFactor, so such a node never gets the remark.
    if (!node.hasActual || node.planRows <= 0)
        return 0.0;
    const double estimated = static_cast<double>(node.planRows);
    const double actual = static_cast<double>(std::max<int64_t>(node.actualRows, 0));
    // Adding 1 to both sides avoids dividing by zero when no rows came and softens the ratio for
    // tiny counts. An estimate of 9 against 99 actual rows gives 100 / 10 = 10, which just reaches
    // the limit; 9 against 0 gives 10 as well.
    const double up = (actual + 1.0) / (estimated + 1.0);
    const double down = (estimated + 1.0) / (actual + 1.0);
    return std::max(up, down);
}

bool AnyLineContains(const LineList &lines, std::u16string_view part) {
    return std::any_of(lines.begin(), lines.end(),
                       [part](std::u16string_view line) { return Contains(line, part); });
}

// Looks for the keys and not their numbers, which suffices because PostgreSQL's text output leaves
// out counters that are zero. "shared hit=5" alone does not match.
bool ShowsDiskOrTempIo(const LineList &bufferLines) {
    return AnyLineContains(bufferLines, u"read=") || AnyLineContains(bufferLines, u"written=") ||
           AnyLineContains(bufferLines, u"temp");
}

std::vector<NodeIssue> CollectIssues(const PlanNode &node, double planTotalMs) {
    std::vector<NodeIssue> issues;
    // The name test is a substring match, so "Parallel Seq Scan" counts too. The filter is looked
    // for in the card text.
    if (Contains(node.name(), u"Seq Scan") && Contains(node.cardText(), u"Filter:")) {
        AddIssue(
            issues, kHigh,
            u"フィルタ付きの Seq Scan "
            u"です。読み取り行数が増えやすく、全表走査に近い動きになる可能性があります。",
            u"Filter に使っている列へ索引を追加するか、複合インデックス化を検討してください。");
    }
    if (Contains(node.name(), u"Sort")) {
        AddIssue(
            issues, kMedium,
            u"Sort "
            u"が発生しています。並び替えコストが追加され、メモリや一時領域の消費につながります。",
            u"Sort Key に合うインデックスで順序を満たせないか確認してください。");
    }
    if (Contains(node.name(), u"Hash Join")) {
        AddIssue(
            issues, kMedium,
            u"Hash Join です。結合前にハッシュ作成が必要で、行数次第ではメモリ負荷が上がります。",
            u"結合列の索引と統計情報を確認し、推定行数が大きくずれていないか見てください。");
    }
    if (Contains(node.name(), u"Nested Loop")) {
        AddIssue(issues, kHigh,
                 u"Nested Loop です。内側の処理が何度も繰り返されると急激に重くなります。",
                 u"内側テーブルの条件列へ索引を追加し、外側行数を早い段階で減らしてください。");
    }
    // 10 loops pass without a remark, 11 do not.
    if (node.loops > kManyLoops) {
        AddIssue(issues, kHigh,
                 Format(u"このノードは %lld "
                        u"回繰り返されています。反復回数が多く、累積コストが大きくなっています。",
                        node.loops),
                 u"前段で行数を減らすか、反復参照を避ける結合順・集約順を検討してください。");
    }
    if (HasLargeSelfTime(node.selfTimeMs, planTotalMs)) {
        AddIssue(issues, kHigh, SelfTimeProblem(node.selfTimeMs, planTotalMs),
                 u"この処理自体(スキャン・結合・ソートなど)"
                 u"を優先調査してください。子ノード分の時間は含まれていません。");
    }
    if (const double factor = MisestimateFactor(node); factor >= kMisestimateFactor) {
        AddIssue(issues, kHigh,
                 Format(u"推定行数 %lld に対し実測行数 %lld と、約 %.0f "
                        u"倍の乖離があります。プランナが不適切な実行計画を選ぶ原因になります。",
                        node.planRows, node.actualRows, factor),
                 u"ANALYZE "
                 u"で統計情報を更新し、条件列のデータ分布や列間の相関(拡張統計の追加)"
                 u"を確認してください。");
    }
    if (ShowsDiskOrTempIo(node.bufferLines())) {
        AddIssue(
            issues, kMedium,
            u"Buffers 情報に read / written / temp "
            u"が含まれています。ディスク読み書きや一時領域利用が発生している可能性があります。",
            u"shared hit だけで済んでいるか、temp read/write が多くないか、work_mem "
            u"や索引設計を確認してください。");
    }
    // Must stay behind all other rules: it fills in a low entry only when none of them fired, so
    // the list is never empty.
    if (issues.empty()) {
        AddIssue(issues, kLow, u"このノード単体では目立つ問題は見つかっていません。",
                 u"推定行数と実行行数の差、親ノードへの波及を中心に確認してください。");
    }
    return issues;
}

} // namespace

// Values other than 1 and 2 get the low label.
std::u16string SeverityLabel(int32_t severity) {
    switch (severity) {
    case kHigh:
        return u"[高]";
    case kMedium:
        return u"[中]";
    default:
        return u"[低]";
    }
}

// Both texts are copied into the issue, so callers may pass the temporary string that Format
// returns.
void AddIssue(std::vector<NodeIssue> &issues, int32_t severity, std::u16string_view problem,
              std::u16string_view remedy) {
    issues.push_back(NodeIssue{severity, std::u16string(problem), std::u16string(remedy)});
}

std::u16string BuildNodeAdvice(const PlanNode &node, double planTotalMs) {
    // The numbers printed below follow the sorted order. A node with a Sort remark (medium) and a
    // loops remark (high) shows the loops as 1 and the Sort as 2, although the Sort rule ran
    // first.
    std::vector<NodeIssue> issues = CollectIssues(node, planTotalMs);
    // Equal severities keep the order in which their rules were evaluated.
    std::stable_sort(issues.begin(), issues.end(), [](const NodeIssue &a, const NodeIssue &b) {
        return a.severity < b.severity;
    });

    std::u16string text = u"問題点と改善策\r\n";
    for (size_t i = 0; i < issues.size(); ++i) {
        const NodeIssue &issue = issues[i];
        // Kept in a local because Format is handed a view of it.
        const std::u16string label = SeverityLabel(issue.severity);
        text += Format(u"%s 問題%d: %s\r\n    改善案: %s\r\n", std::u16string_view(label),
                       static_cast<int32_t>(i + 1), std::u16string_view(issue.problem),
                       std::u16string_view(issue.remedy));
    }
    return text;
}

} // namespace vendrel
