// The paste edit's text: a row of blocks of about 32 K characters, each holding whole
// lines, with a table of its line starts. Every line break is held as "\r\n", the break
// the edit hands back: "\n" and a lone "\r" become "\r\n" as text comes in. So a place
// between two characters never lies inside a break, and an edit never joins or splits one.
//
// A text comes in as one buffer that its blocks share; a block gets a buffer of its own
// when it is first edited. An edit rewrites the blocks it touches (a block of a line longer
// than 32 K characters is as long as that line) and moves the starts of the blocks after
// them; lines elsewhere are not looked at, whatever the text's size. A line is one
// contiguous view, since no line crosses a block. A text handed back unedited is handed
// back as the buffer it came in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vendrel {

class PasteText {
public:
    PasteText();

    // Replaces the whole text.
    void Assign(std::u16string_view text);
    // Hands the text over as one string and leaves this one empty.
    std::u16string Take();

    // Characters, "\r\n" breaks included.
    size_t Size() const { return m_size; }
    size_t LineCount() const { return m_lineCount; }
    size_t LineStart(size_t line) const;
    // Characters of the line without its break.
    size_t LineLength(size_t line) const { return Line(line).size(); }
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
    // Whole lines: every block but the last ends with "\r\n", the last never does (it is
    // empty after a final break).
    struct Block {
        std::shared_ptr<std::u16string> buffer; // holds its text, perhaps among others'
        size_t offset = 0;                      // where in the buffer
        size_t size = 0;
        std::vector<uint32_t> starts; // where each of its lines begins; [0] is 0
        size_t longest = 0;           // its longest line, the first of equals
        size_t longestLength = 0;

        std::u16string_view Text() const {
            return std::u16string_view(*buffer).substr(offset, size);
        }
    };
    class Builder;

    size_t BlockOfLine(size_t line) const;
    size_t BlockOfOffset(size_t offset) const;
    std::u16string_view LineIn(const Block &block, size_t local) const;
    static void Index(Block &block);
    // Gives a block a buffer that holds its text alone, to be edited in place.
    static void MakeOwn(Block &block);
    // Puts `blocks` in place of blocks [first, last]; returns the last new one.
    size_t Splice(size_t first, size_t last, std::vector<Block> &&blocks);
    // Joins a block that edits left small with the next one.
    void JoinSmall(size_t block);
    // Counts and starts again from block `from` on; blocks before it are as they were.
    void Renumber(size_t from);

    std::vector<Block> m_blocks;
    std::vector<size_t> m_blockStart; // each block's first character
    std::vector<size_t> m_blockLine;  // each block's first line
    size_t m_size = 0;
    size_t m_lineCount = 1;
    size_t m_longestBlock = 0;
};

// The length of `text` once its breaks are "\r\n".
size_t CrLfLength(std::u16string_view text);

} // namespace vendrel
