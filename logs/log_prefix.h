// What a log line's prefix (log_line_prefix, or a syslog line's head) tells: when the line
// was written and by which server process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vendrel {

inline constexpr int64_t kUnknownTime = INT64_MIN;

struct LogTimestamp {
    std::string_view text;      // as written, e.g. "2026-12-16 17:28:43.364 UTC"; empty if none
    int64_t key = kUnknownTime; // microseconds, for sorting; UTC when the zone says so
};

// The first "YYYY-MM-DD HH:MM:SS[.fff][ ZONE]" in text (%m, %t, csvlog's log_time,
// jsonlog's "timestamp"), or a syslog head "Mon DD HH:MM:SS" at its start.
LogTimestamp FindTimestamp(std::string_view text);

// The first "[digits]" in a prefix: "%p" in brackets, or syslog's "postgres[1234]:"; 0 if none.
int32_t FindProcessId(std::string_view prefix);

// Whether `line` starts with a prefix of the same shape as `prefix` (the prefix of a
// header line): the same punctuation and spaces, any run of letters, digits and '_' where
// it has one (times, process ids, user and database names differ from line to line).
// Gives its length.
bool StartsWithSameShape(std::string_view line, std::string_view prefix, size_t &length);

} // namespace vendrel
