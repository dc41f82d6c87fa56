/*
 * Gathers the summary's figures as lines of Japanese text in one QStringList and joins them into a
 * single UTF-16 string at the end. A section whose condition fails adds nothing, so the order of
 * the blocks below is the order on screen. The small helpers format durations, text views and
 * block counts. The plan itself serves just to turn a gather's node index into that node's name.
 */
#include "plan_summary_text.h"

#include <QString>
#include <QStringList>

namespace vendrel {

namespace {

// Fixed notation with three decimals, so 0.1 reads "0.100 ms" and large values don't switch to an
// exponent.
QString Ms(double ms) {
    return QString::number(ms, 'f', 3) + QStringLiteral(" ms");
}

QString Text(std::u16string_view text) {
    // The length is passed because a view need not end in a zero character.
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// "共有 ヒット=12 読込=3, 一時 読込=5": the kinds of block that were touched.
QString BlocksText(const BlockCounts &b) {
    struct Kind {
        const char16_t *name;
        int64_t hit, read, dirtied, written;
    };
    // Temporary blocks have just reads and writes here; their zeros for hits and dirtied blocks
    // fall out with the other zero counts below.
    const Kind kinds[] = {
        {u"共有", b.sharedHit, b.sharedRead, b.sharedDirtied, b.sharedWritten},
        {u"ローカル", b.localHit, b.localRead, b.localDirtied, b.localWritten},
        {u"一時", 0, b.tempRead, 0, b.tempWritten},
    };
    QStringList parts;
    for (const Kind &kind : kinds) {
        QStringList counts;
        const std::pair<const char16_t *, int64_t> figures[] = {{u"ヒット", kind.hit},
                                                                {u"読込", kind.read},
                                                                {u"ダーティ", kind.dirtied},
                                                                {u"書込", kind.written}};
        for (const auto &[name, count] : figures)
            if (count != 0)
                counts << QString::fromUtf16(name) + u'=' + QString::number(count);
        // A kind whose four counts are all zero leaves out its name too, so no bare label appears
        // between the commas.
        if (!counts.isEmpty())
            parts << QString::fromUtf16(kind.name) + u' ' + counts.join(u' ');
    }
    return parts.isEmpty() ? QStringLiteral("なし") : parts.join(QStringLiteral(", "));
}

} // namespace

std::u16string PlanSummaryText(const ParsedPlan &plan, const PlanSummary &summary) {
    QStringList lines;
    if (summary.planningMs)
        lines << QStringLiteral("計画時間: ") + Ms(*summary.planningMs);
    if (summary.planningBuffers)
        lines << QStringLiteral("計画時のバッファ: ") + BlocksText(*summary.planningBuffers);
    if (summary.executionMs)
        lines << QStringLiteral("実行時間: ") + Ms(*summary.executionMs);
    if (summary.serializationMs || !summary.serialization.empty())
        lines << QStringLiteral("シリアライズ: ") + Text(summary.serialization);
    if (summary.jitFunctions || !summary.jitTimings.empty()) {
        // The empty entry becomes a blank line once joined, which sets the section off from what
        // precedes it.
        lines << QString() << QStringLiteral("JIT:");
        if (summary.jitFunctions)
            lines << QStringLiteral("  関数: ") + QString::number(*summary.jitFunctions);
        if (!summary.jitOptions.empty())
            lines << QStringLiteral("  オプション: ") + Text(summary.jitOptions);
        for (const JitTiming &timing : summary.jitTimings)
            lines << QStringLiteral("  ") + Text(timing.name) + QStringLiteral(": ") +
                         Ms(timing.ms);
    }
    if (!summary.triggers.empty()) {
        lines << QString() << QStringLiteral("トリガー:");
        // One trigger reads "  name (relation): 1.500 ms, 呼出し 3 回, 実行時間の 2.0 %"; the parentheses
        // go when it has no relation.
        for (const TriggerFigures &trigger : summary.triggers)
            lines << QStringLiteral("  ") + Text(trigger.name) +
                         (trigger.relation.empty()
                              ? QString()
                              : QStringLiteral(" (") + Text(trigger.relation) + u')') +
                         QStringLiteral(": ") + Ms(trigger.timeMs) + QStringLiteral(", 呼出し ") +
                         QString::number(trigger.calls) + QStringLiteral(" 回, 実行時間の ") +
                         QString::number(trigger.percent, 'f', 1) + QStringLiteral(" %");
    }
    if (!summary.settings.empty()) {
        lines << QString() << QStringLiteral("設定:");
        for (const std::u16string &setting : summary.settings)
            lines << QStringLiteral("  ") + Text(setting);
    }
    if (!summary.gathers.empty()) {
        lines << QString() << QStringLiteral("ワーカー (計画 / 起動):");
        for (const GatherWorkers &gather : summary.gathers) {
            // Checked before the cast to size_t, where a negative index would wrap to a huge one.
            // The gather is skipped, but the heading stays.
            if (gather.node < 0 || gather.node >= static_cast<NodeIndex>(plan.nodes.size()))
                continue;
            const PlanNode &node = plan.nodes[static_cast<size_t>(gather.node)];
            // Two planned workers with no launched figure read "2 / -", which keeps an unknown
            // number apart from a launched count of 0.
            lines << QStringLiteral("  ") + Text(node.name()) + QStringLiteral(": ") +
                         QString::number(gather.planned) + QStringLiteral(" / ") +
                         (gather.launched ? QString::number(*gather.launched)
                                          : QStringLiteral("-"));
        }
    }
    if (!summary.warnings.empty()) {
        lines << QString() << QStringLiteral("警告:");
        for (const std::u16string &warning : summary.warnings)
            lines << QStringLiteral("  ") + Text(warning);
    }
    // The break goes between lines, so the text has none after its last line, and a summary
    // without figures gives an empty string.
    return lines.join(u'\n').toStdU16String();
}

} // namespace vendrel
