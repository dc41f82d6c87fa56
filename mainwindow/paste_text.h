// The paste edit's text: one buffer with a gap where the last edit was, and a table of
// line starts. Every line break is held as "\r\n", the break the edit hands back: "\n" and
// a lone "\r" become "\r\n" as text comes in. So a place between two characters never
// lies inside a break, and an edit never joins or splits one.
//
// An edit costs a move of the gap (the characters between the old and the new place)
// and a pass over the line table; the text itself is never copied whole, except when it
// outgrows its buffer. A line is read as one contiguous view: reading it moves the gap
// out of it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vendrel {

class PasteText {
public:
    PasteText();

    // Replaces the whole text.
    void Assign(std::u16string_view text);
    // Hands the text over, with no more spare room than a small part of its size, and
    // leaves this one empty.
    std::u16string Take();

    // Characters, "\r\n" breaks included.
    size_t Size() const { return m_buffer.size() - GapLength(); }
    size_t LineCount() const { return m_starts.size(); }
    size_t LineStart(size_t line) const { return m_starts[line]; }
    // Characters of the line without its break.
    size_t LineLength(size_t line) const;
    // The line without its break.
    std::u16string_view Line(size_t line) const;
    // The line holding the place before `offset` (a line's end belongs to it).
    size_t LineOf(size_t offset) const;
    // The line longest in characters (the first of equals).
    size_t LongestLine() const;
    // A copy of the characters in [from, to).
    std::u16string Slice(size_t from, size_t to) const;

    // Replaces [from, to) (never inside a break) by `text`, its breaks made "\r\n";
    // returns how many characters went in.
    size_t Replace(size_t from, size_t to, std::u16string_view text);

private:
    size_t GapLength() const { return m_gapEnd - m_gapStart; }
    void MoveGap(size_t offset) const;
    // Makes the gap at least `chars` long, keeping the text around it.
    void Reserve(size_t chars);

    // The text before the gap, the gap, the text after it.
    mutable std::u16string m_buffer;
    mutable size_t m_gapStart = 0;
    mutable size_t m_gapEnd = 0;
    std::vector<size_t> m_starts; // the first character of each line; [0] is 0
};

// The length of `text` once its breaks are "\r\n".
size_t CrLfLength(std::u16string_view text);

} // namespace vendrel
