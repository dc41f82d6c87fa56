// One cheap pass over a text-format EXPLAIN input: where each of its plans begins, and
// whether it is a server log with auto_explain entries instead.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace vendrel {

struct TextPlanScan {
    // Start of each plan in the text, the first at 0; empty when the text is a log.
    std::vector<size_t> planBegins;
    // A line "... duration: N ms  plan:" was found: the text is an auto_explain log.
    bool autoExplainLog = false;
};

TextPlanScan ScanTextPlans(std::u16string_view text);

// "<log_line_prefix>LOG:  duration: 12.345 ms  plan:" (line without its line break). Gives
// the duration when the line is such a header: NaN when its figure is no finite number.
bool IsAutoExplainHeader(std::u16string_view line, double &durationMs);

} // namespace vendrel
