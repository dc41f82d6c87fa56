// The paste edit's document: its text and the history of its edits, with no window in
// it. The edit shows it and turns keys into edits; the document keeps them.
//
// Undo and Redo go back and forth over the edits, as far as the text they take back stays
// small: an edit that removes more than kMaxUndoChars characters (replacing a whole big
// plan) cannot be taken back, and the edits before it are forgotten, so that the document
// never holds a big text twice. The edit says so when that happens.
#pragma once

#include "paste_text.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vendrel {

// What an edit did to the lines, for views that remember measurements of lines: lines
// [line, line + removedLines) became [line, line + insertedLines). The first `column`
// characters of `line` are as they were, and so is every other line, only renumbered.
struct LineEdit {
    size_t line = 0;
    size_t column = 0;
    size_t removedLines = 1;
    size_t insertedLines = 1;
};

struct TextEditResult {
    LineEdit lines;
    size_t caret = 0;     // the offset after the text that went in
    bool undoable = true; // false: too big to be taken back; the history is gone
};

class TextDocument {
public:
    // An edit taking back more characters than this is not kept for undo.
    static constexpr size_t kMaxUndoChars = size_t{2} << 20;

    // Replaces the text, its breaks made "\r\n": nothing to undo, not modified.
    void Assign(std::u16string_view text);
    // Hands the text over with "\r\n" breaks, and leaves the document empty.
    std::u16string Take();
    const PasteText &Text() const { return m_text; }

    // Replaces [from, to) (never inside a break) by `text`. Typed text continues a typing
    // run that one undo takes back at once. Nothing when nothing changes.
    std::optional<TextEditResult> Replace(size_t from, size_t to, std::u16string_view text,
                                          bool typed);
    std::optional<TextEditResult> Undo() { return Revert(m_undo, m_redo); }
    std::optional<TextEditResult> Redo() { return Revert(m_redo, m_undo); }
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    bool IsModified() const { return m_modified; }

private:
    // One edit: at `at`, `insertedLength` characters stand where `removed` stood.
    struct Change {
        size_t at = 0;
        std::u16string removed;
        size_t insertedLength = 0;
        bool typed = false; // typed characters; one typing run is taken back at once
    };

    // Replaces `length` characters at `at` by `text`. `back` gets the change that takes it
    // back, unless what it would keep is too big.
    TextEditResult Apply(size_t at, size_t length, std::u16string_view text,
                         std::optional<Change> &back);
    // Keeps a change on an undo or redo stack, within the stacks' bounds.
    static void Keep(std::vector<Change> &stack, Change change);
    // Takes the newest change of `from` back; the change that redoes it goes on `to`.
    std::optional<TextEditResult> Revert(std::vector<Change> &from, std::vector<Change> &to);

    PasteText m_text;
    std::vector<Change> m_undo;
    std::vector<Change> m_redo;
    bool m_modified = false;
};

} // namespace vendrel
