/*
 * Writes a plain-text verdict on the whole plan. BuildRootAssessment makes one pass over the nodes
 * to fill PlanCounts, then prints the counts, the plan's own timing and settings text, and last
 * the remarks those counts call for. The helpers append to one shared string, so the order of the
 * calls is the order of the text. Lines end in CR LF throughout.
 */
#include "analysis/root_assessment.h"

#include "plan/format.h"
#include "plan/text_util.h"

#include <algorithm>

namespace vendrel {

namespace {

constexpr double kSlowNodeMs = 1000.0; // strict bound on the longest per-loop node time

struct PlanCounts {
    int32_t seqScans = 0;
    int32_t sorts = 0;
    int32_t hashJoins = 0;
    double longestActualMs = 0.0;
    int32_t nodesWithBuffers = 0;
    int32_t nodesWithOutput = 0;
};

// Every node counts, also those of earlier top-level plans outside the root's subtree.
PlanCounts CountNodes(const std::vector<PlanNode> &nodes) {
    PlanCounts counts;
    for (const PlanNode &node : nodes) {
        // Names are matched by substring, so "Parallel Seq Scan" and "Incremental Sort" count too.
        // The tests are independent, and one node may raise several counts.
        if (Contains(node.name(), u"Seq Scan"))
            ++counts.seqScans;
        if (Contains(node.name(), u"Sort"))
            ++counts.sorts;
        if (Contains(node.name(), u"Hash Join"))
            ++counts.hashJoins;
        // Starting from 0.0, the maximum stays 0 when no node has a larger time.
        counts.longestActualMs = std::max(counts.longestActualMs, node.actualTotalMs);
        if (!node.bufferLines().empty())
            ++counts.nodesWithBuffers;
        if (!node.outputLines().empty())
            ++counts.nodesWithOutput;
    }
    return counts;
}

void AppendSections(const ParsedPlan &plan, std::u16string &text) {
    if (!plan.executionTime.empty()) {
        text += plan.executionTime;
        text += u"\r\n";
    }
    // The blank line after the timings comes with the planning time; the execution time above adds
    // a single break so that the two sit together.
    if (!plan.planningTime.empty()) {
        text += plan.planningTime;
        text += u"\r\n\r\n";
    }
    if (!plan.settings.empty()) {
        text += u"Settings\r\n";
        text += plan.settings;
        text += u"\r\n\r\n";
    }
    if (!plan.planningDetails.empty()) {
        text += u"Planning Details\r\n";
        text += plan.planningDetails;
        text += u"\r\n\r\n";
    }
}

// Each remark is decided by itself, so none, some or all may appear. They follow this fixed order,
// not their rating. A longest time of exactly 1000 ms earns no remark.
void AppendRemarks(const ParsedPlan &plan, const PlanCounts &counts, std::u16string &text) {
    if (counts.longestActualMs > kSlowNodeMs)
        text +=
            u"[高] 実行時間が 1 秒を超えています。最上位の重い枝から優先的に対処してください。\r\n";
    if (counts.seqScans > 0)
        text +=
            u"[中] Seq Scan "
            u"が含まれています。フィルタ列・結合列のインデックス設計を見直す余地があります。\r\n";
    if (counts.sorts > 0)
        text += u"[中] Sort が発生しています。ORDER BY / GROUP BY "
                u"のキーに沿った索引が有効か確認してください。\r\n";
    // A single hash join is left unmentioned; the remark starts at two.
    if (counts.hashJoins > 1)
        text +=
            u"[低] Hash Join が複数あります。統計情報の更新と join 順序の見直しも候補です。\r\n";
    if (counts.nodesWithBuffers > 0)
        text += u"[中] Buffers 情報があります。shared read、temp read/write、written "
                u"の有無を確認してください。\r\n";
    if (!plan.settings.empty())
        text +=
            u"[低] Settings 情報があります。通常値から変更された実行時設定を確認してください。\r\n";
}

} // namespace

std::u16string BuildRootAssessment(const ParsedPlan &plan) {
    // Without a root there is nothing to count, so the caller gets one sentence and no headings.
    if (!plan.HasRoot())
        return u"総評はまだありません。";

    const PlanCounts counts = CountNodes(plan.nodes);
    std::u16string text = u"ルート全体の総評\r\n";
    text += Format(u"対象ノード数: %d\r\n", static_cast<int32_t>(plan.nodes.size()));
    text += Format(u"最長実測時間: %.3f ms\r\n", counts.longestActualMs);
    text += Format(u"Seq Scan: %d 件 / Sort: %d 件 / Hash Join: %d 件\r\n\r\n", counts.seqScans,
                   counts.sorts, counts.hashJoins);
    text += Format(u"Buffers 情報あり: %d 件 / VERBOSE Output あり: %d 件\r\n\r\n",
                   counts.nodesWithBuffers, counts.nodesWithOutput);
    AppendSections(plan, text);
    AppendRemarks(plan, counts, text);
    return text;
}

} // namespace vendrel
