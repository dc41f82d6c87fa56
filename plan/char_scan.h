// Vectorised searches over UTF-16 text for the parser's whole-text passes; plain
// char_traits loops scan a 64 MiB plan one unit at a time.
#pragma once

#include <string_view>

namespace vendrel {

// Position of the first c at or after from, or npos.
size_t FindChar(std::u16string_view text, char16_t c, size_t from = 0);

// Position of the first '\n', '\r' or U+0000 at or after from, or text.size().
size_t FindLineEnd(std::u16string_view text, size_t from);

// Position of the first '\n' or '\r' at or after from, or text.size().
size_t FindLineBreak(std::u16string_view text, size_t from);

// Number of non-overlapping occurrences of part (not empty) in text.
size_t CountOccurrences(std::u16string_view text, std::u16string_view part);

// Number of '\n' and '\r' units in text: one less than an upper bound of its lines.
size_t CountLineBreaks(std::u16string_view text);

} // namespace vendrel
