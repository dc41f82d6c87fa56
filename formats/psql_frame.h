// psql's output frame around a pasted EXPLAIN result: the heading, rules, borders, padding,
// wrapped-line marks, row-count footer, expanded records and the session around them
// (prompts, the statement, "Time:" lines), taken off so that only the server's output is left.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vendrel {

// The plan text with psql's output frame taken off, and where each of its lines came from.
struct Unframed {
    bool framed = false;             // false: no frame found, text is left empty
    std::string text;                // the bare output, lines ended by '\n'
    std::vector<size_t> originLine;  // per output line, its 1-based line number in the input
    std::vector<size_t> originShift; // per output line, columns (characters) removed before its
                                     // first character
};

// Reads UTF-8 text. Every psql result found (aligned with border 0, 1 or 2 in the ascii,
// old-ascii and unicode line styles, wrapped, expanded, unaligned, with or without heading and
// footer) gives its rows, in order; everything around them is dropped. Text without any psql
// frame comes back with framed == false. The text has at least 64 bytes of room after its end.
Unframed TakeOffPsqlFrame(std::string_view utf8);

// Whether the start of a text may hold a psql frame, a cheap look before TakeOffPsqlFrame.
bool MayBePsqlFramed(std::u16string_view text);

// Whether the start of a text holds a psql frame other than the ones the text parser reads by
// itself (psql's default aligned output and its unaligned one): borders, other line styles,
// wrapped or expanded output, a copied session.
bool HasFrameTheParserCannotRead(std::u16string_view text);

} // namespace vendrel
