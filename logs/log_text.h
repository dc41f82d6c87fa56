// Byte-level readers of a server log's lines, as the text readers of formats/ read the same
// lines once decoded: the log is scanned without decoding it.
#pragma once

#include <cstddef>
#include <string_view>

namespace vendrel {

constexpr bool IsAsciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view TrimLeftBytes(std::string_view s);
std::string_view TrimRightBytes(std::string_view s);
std::string_view TrimBytes(std::string_view s);
bool StartsWithNoCaseBytes(std::string_view text, std::string_view prefix);

// "<prefix>LOG:  duration: 12.3 ms  plan:": true with the duration (NaN when the figure is
// no finite number) and where the prefix ends (where its severity word starts).
bool ReadAutoExplainHeader(std::string_view line, double &durationMs, size_t &prefixEnd);

// The first line of a log message: after the prefix, a severity and two spaces.
bool IsLogMessageLineBytes(std::string_view line);

// The text after "key" in a line such as "Execution Time: 1.234 ms", read as the parser
// reads its figures; false when no number starts there.
bool ReadFigure(std::string_view text, double &value);

} // namespace vendrel
