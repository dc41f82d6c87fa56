/*
 * Chooses, reads, formats and grades the figures of two plans under comparison. ComparedFigures
 * picks the set from whether both plans were measured, FigureOf reads one value from a node, and
 * ChangeRatio turns a pair of values into the ratio that RatioText prints and TrendOf grades.
 * Shared buffers are parsed from the node's text lines on each request, and ReadPlanTotals uses
 * the same parser on the root.
 */
#include "compare_figures.h"

#include "plan/format.h"
#include "plan/text_util.h"

#include <algorithm>

namespace vendrel {

std::vector<Figure> ComparedFigures(bool measured) {
    if (!measured)
        return {Figure::Cost, Figure::PlanRows};
    return {Figure::TotalMs,  Figure::SelfMs,    Figure::ActualRows, Figure::Loops,
            Figure::PlanRows, Figure::SharedHit, Figure::SharedRead};
}

bool BothMeasured(const ParsedPlan &before, const ParsedPlan &after) {
    // A plan without a root ends the test before its rootIndex is used as a subscript.
    return before.HasRoot() && after.HasRoot() && before.nodes[before.rootIndex].hasActual &&
           after.nodes[after.rootIndex].hasActual;
}

double FigureOf(const PlanNode &node, Figure figure) {
    switch (figure) {
    case Figure::TotalMs:
        // The node's time is an average per loop, so 0.5 ms over 200 loops gives 100 ms. A node
        // with 0 loops is counted as one, which leaves its time as it is.
        return node.actualTotalMs * static_cast<double>(std::max<int64_t>(node.loops, 1));
    case Figure::SelfMs:
        return node.selfTimeMs;
    case Figure::ActualRows:
        return static_cast<double>(node.actualRows);
    case Figure::Loops:
        return static_cast<double>(node.loops);
    case Figure::PlanRows:
        return static_cast<double>(node.planRows);
    case Figure::SharedHit:
        return static_cast<double>(ReadSharedBuffers(node).hit);
    case Figure::SharedRead:
        return static_cast<double>(ReadSharedBuffers(node).read);
    case Figure::Cost:
        return node.costTotal;
    }
    return 0.0;
}

std::u16string_view FigureName(Figure figure) {
    switch (figure) {
    case Figure::TotalMs:
        return u"total_ms";
    case Figure::SelfMs:
        return u"self_ms";
    case Figure::ActualRows:
        return u"actual_rows";
    case Figure::Loops:
        return u"loops";
    case Figure::PlanRows:
        return u"plan_rows";
    case Figure::SharedHit:
        return u"shared_hit";
    case Figure::SharedRead:
        return u"shared_read";
    case Figure::Cost:
        return u"cost";
    }
    return u"";
}

std::u16string FigureText(Figure figure, double value) {
    std::u16string text;
    switch (figure) {
    case Figure::TotalMs:
    case Figure::SelfMs:
        AppendFixed(text, value, 3);
        break;
    case Figure::Cost:
        AppendFixed(text, value, 2);
        break;
    default:
        AppendFixed(text, value, 0);
        break;
    }
    return text;
}

bool LowerIsBetter(Figure figure) {
    switch (figure) {
    case Figure::TotalMs:
    case Figure::SelfMs:
    case Figure::SharedHit:
    case Figure::SharedRead:
    case Figure::Cost:
        return true;
    default:
        return false;
    }
}

std::optional<double> ChangeRatio(double before, double after) {
    if (before == 0.0)
        return after == 0.0 ? std::optional<double>(1.0) : std::nullopt;
    return after / before;
}

std::u16string RatioText(std::optional<double> ratio) {
    std::u16string text;
    // A missing ratio gives an empty text, so its table cell stays blank.
    if (ratio)
        AppendFixed(text, *ratio, 2);
    return text;
}

Trend TrendOf(std::optional<double> ratio) {
    constexpr double kNeutralBand = 0.05;
    // The missing ratio has to be caught here, before the next line dereferences it. Ratios of
    // 0.96 and 1.04 are even, 1.06 is worse and 0.94 better.
    if (!ratio || *ratio > 1.0 + kNeutralBand)
        return Trend::Worse;
    return *ratio < 1.0 - kNeutralBand ? Trend::Better : Trend::Even;
}

namespace {

// The count after "key=" within the shared part of a buffers line.
int64_t CountAfter(std::u16string_view part, std::u16string_view key) {
    for (size_t at = part.find(key); at != std::u16string_view::npos; at = part.find(key, at + 1)) {
        // The key must open the part or follow a space, so a longer word that merely ends in it is
        // passed over.
        if (at > 0 && part[at - 1] != u' ')
            continue;
        int64_t value = 0;
        if (ReadInt64(part.substr(at + key.size()), value) > 0)
            return value;
    }
    return 0;
}

} // namespace

SharedBuffers ReadSharedBuffers(const PlanNode &node) {
    SharedBuffers buffers;
    for (std::u16string_view line : node.bufferLines()) {
        if (!StartsWithNoCase(line, u"Buffers:"))
            continue;
        const size_t shared = line.find(u"shared ");
        if (shared != std::u16string_view::npos) {
            // Skips the seven characters of "shared " and stops at the next comma, so that in
            // "shared read=3, temp read=9" the temp count is not taken for the shared one. Without
            // a comma the rest of the line is kept.
            std::u16string_view part = line.substr(shared + 7);
            part = part.substr(0, part.find(u','));
            buffers.hit = CountAfter(part, u"hit=");
            buffers.read = CountAfter(part, u"read=");
        }
        // The first "Buffers:" line ends the search even when it has no shared part; both counts
        // are then 0.
        break;
    }
    return buffers;
}

namespace {

std::optional<double> TimeOfLine(std::u16string_view line) {
    const size_t colon = line.find(u':');
    double value = 0.0;
    // An empty line has no colon and so gives no time, which keeps a missing time apart from one
    // of 0 ms.
    if (colon == std::u16string_view::npos || ReadDouble(line.substr(colon + 1), value) == 0)
        return std::nullopt;
    return value;
}

} // namespace

PlanTotals ReadPlanTotals(const ParsedPlan &plan, std::optional<double> logDurationMs) {
    PlanTotals totals;
    totals.executionMs = TimeOfLine(plan.executionTime);
    // The log's duration only fills in when the plan's own line gave no time.
    if (!totals.executionMs)
        totals.executionMs = logDurationMs;
    totals.planningMs = TimeOfLine(plan.planningTime);
    if (plan.HasRoot()) {
        totals.buffers = ReadSharedBuffers(plan.nodes[plan.rootIndex]);
        totals.rootCost = plan.nodes[plan.rootIndex].costTotal;
    }
    return totals;
}

} // namespace vendrel
