/*
 * Collects the facts about a plan that belong to no single node and phrases the notable ones as
 * warnings. BuildPlanSummary reads the plan's own text sections and its trailing detail lines,
 * then walks the nodes for Gathers and loop counts. Trigger shares are worked out after the
 * trailing lines have been read, since that step fills the trigger list. An absent line leaves its
 * optional empty or its list short; nothing here reports failure. Helpers work on views of the
 * plan's text, while the summary keeps strings of its own.
 */
#include "analysis/plan_summary.h"

#include "plan/format.h"
#include "plan/text_util.h"

#include <algorithm>

namespace vendrel {

namespace {

// Gives nullopt both when there is no colon and when no number follows it. The unit is not
// checked, which lets ReadSummaryLines use this for a plain count such as "Functions: 12".
std::optional<double> MsAfterColon(std::u16string_view line) {
    const size_t colon = line.find(u':');
    double value = 0.0;
    if (colon == std::u16string_view::npos || ReadDouble(line.substr(colon + 1), value) == 0)
        return std::nullopt;
    return value;
}

// "Trigger name on relation: time=0.357 calls=50"
std::optional<TriggerFigures> ReadTrigger(std::u16string_view line) {
    // Once the line is known to start with "Trigger ", index 7 is a space, so this position is at
    // least 8 and time - 8 cannot wrap. In the example it is 24, and head becomes the 16
    // characters "name on relation".
    const size_t time = line.find(u": time=");
    if (!line.starts_with(u"Trigger ") || time == std::u16string_view::npos)
        return std::nullopt;
    std::u16string_view head = line.substr(8, time - 8);
    TriggerFigures trigger;
    // Searching from the end keeps a trigger name that itself contains " on " whole. With no " on
    // " the relation stays empty.
    if (const size_t on = head.rfind(u" on "); on != std::u16string_view::npos) {
        trigger.relation = head.substr(on + 4);
        head = head.substr(0, on);
    }
    trigger.name = head;
    const std::u16string_view figures = line.substr(time + 1);
    trigger.timeMs = NumberAfter(figures, u"time=").value_or(0.0);
    trigger.calls = static_cast<int64_t>(NumberAfter(figures, u"calls=").value_or(0.0));
    return trigger;
}

// "Timing: Generation 0.386 ms (Deform 0.1 ms), Inlining 61.098 ms, ..., Total 134.397 ms"
void ReadJitTimings(std::u16string_view line, std::vector<JitTiming> &timings) {
    std::u16string_view rest = line.substr(line.find(u':') + 1);
    // The latest word that may name a timing. In the example "Generation" is kept, 0.386 pairs
    // with it, "ms" clears it, and "(Deform" is stripped to "Deform" for 0.1.
    std::u16string_view previous;
    while (!rest.empty()) {
        rest = TrimLeft(rest);
        size_t end = 0;
        while (end < rest.size() && !IsSpace(rest[end]))
            ++end;
        std::u16string_view word = rest.substr(0, end);
        rest.remove_prefix(end);
        double value = 0.0;
        if (!previous.empty() && ReadDouble(word, value) == word.size() && !word.empty()) {
            timings.push_back({std::u16string(previous), value});
            previous = {};
            continue;
        }
        while (!word.empty() && (word.front() == u'(' || word.front() == u','))
            word.remove_prefix(1);
        while (!word.empty() && (word.back() == u')' || word.back() == u','))
            word.remove_suffix(1);
        // A unit must not become the name of the next number; "ms)," has already been cut to "ms"
        // here.
        previous = word == u"ms" ? std::u16string_view() : word;
    }
}

// "Settings: a = '1', b = 'x, y'": one entry each; commas inside quotes stay.
std::vector<std::u16string> SplitSettings(std::u16string_view text) {
    std::vector<std::u16string> settings;
    std::u16string current;
    // A doubled quote inside a value flips this twice, so the comma in 'it''s, x' still counts as
    // quoted.
    bool quoted = false;
    const auto flush = [&] {
        const std::u16string_view trimmed = Trim(current);
        if (!trimmed.empty())
            settings.emplace_back(trimmed);
        // trimmed is a view of current, so the entry is copied out before this clears it.
        current.clear();
    };
    for (const char16_t c : text) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && (c == u',' || c == u'\r' || c == u'\n')) {
            flush();
            continue;
        }
        current += c;
    }
    // The last entry has no separator behind it.
    flush();
    return settings;
}

void ReadSummaryLines(const ParsedPlan &plan, PlanSummary &summary) {
    if (plan.nodes.empty())
        return;
    // The lines PostgreSQL prints after the tree are filed under the last node.
    bool inJit = false;
    for (const std::u16string_view line : plan.nodes.back().detailLines()) {
        if (line == u"JIT:") {
            inJit = true;
            continue;
        }
        if (inJit && line.starts_with(u"Functions:")) {
            summary.jitFunctions = static_cast<int64_t>(MsAfterColon(line).value_or(0.0));
            continue;
        }
        if (inJit && line.starts_with(u"Options:")) {
            summary.jitOptions = Trim(line.substr(8));
            continue;
        }
        if (inJit && line.starts_with(u"Timing:")) {
            ReadJitTimings(line, summary.jitTimings);
            continue;
        }
        // Any other line ends the JIT block, so a later "Options:" or "Timing:" is not taken for
        // JIT. The line itself is still tried as a trigger or serialization below.
        inJit = false;
        if (std::optional<TriggerFigures> trigger = ReadTrigger(line)) {
            summary.triggers.push_back(std::move(*trigger));
        } else if (line.starts_with(u"Serialization:")) {
            summary.serialization = Trim(line.substr(14));
            summary.serializationMs = NumberAfter(line, u"time=");
        }
    }
}

} // namespace

PlanSummary BuildPlanSummary(const ParsedPlan &plan, const PlanFigures &figures) {
    PlanSummary summary;
    summary.planningMs = MsAfterColon(plan.planningTime);
    summary.executionMs = ExecutionTimeMs(plan);
    for (size_t from = 0; from < plan.planningDetails.size();) {
        size_t end = plan.planningDetails.find(u'\n', from);
        if (end == std::u16string::npos)
            end = plan.planningDetails.size();
        const std::u16string_view line =
            Trim(std::u16string_view(plan.planningDetails).substr(from, end - from));
        if (line.starts_with(u"Buffers:")) {
            // Starts from fresh counts, so of several Buffers lines the last one stands.
            summary.planningBuffers.emplace();
            AddBufferLine(line, *summary.planningBuffers);
        }
        from = end + 1;
    }
    ReadSummaryLines(plan, summary);
    for (TriggerFigures &trigger : summary.triggers)
        trigger.percent =
            figures.executionMs > 0.0 ? trigger.timeMs * 100.0 / figures.executionMs : 0.0;
    std::u16string_view settings = plan.settings;
    if (StartsWithNoCase(settings, u"Settings:"))
        settings.remove_prefix(9);
    summary.settings = SplitSettings(settings);

    for (const PlanNode &node : plan.nodes) {
        const std::u16string_view name = node.name();
        if (name == u"Gather" || name == u"Gather Merge") {
            const NodeDetails details = ReadNodeDetails(node);
            GatherWorkers gather{node.index, details.workersPlanned.value_or(0),
                                 details.workersLaunched};
            // Four planned and two launched gives a warning; an absent launched count gives none.
            if (gather.launched && *gather.launched < gather.planned)
                summary.warnings.push_back(
                    Format(u"%s (ノード %d) はワーカーを %lld 個計画しましたが、起動したのは "
                           u"%lld 個です。",
                           name, node.index, gather.planned, *gather.launched));
            summary.gathers.push_back(gather);
        }
        // The bound is strict: exactly 1,000,000 loops pass without a warning.
        if (node.hasActual && node.loops > kManyLoopsWarning)
            summary.warnings.push_back(Format(u"%s (ノード %d) は %lld 回繰り返されています。",
                                              name, node.index, node.loops));
    }
    for (std::u16string &reason : UnreconciledReasons(figures))
        summary.warnings.push_back(std::move(reason));
    return summary;
}

} // namespace vendrel
