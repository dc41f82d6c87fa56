/*
 * Edits a text and keeps, for an edit small enough, the inverse change that takes it back. Replace
 * makes new edits and Revert steps through the history; both go through Apply, which changes the
 * text and builds the inverse, and Keep bounds the stack it lands on. A change's offsets fit only
 * the text as that change left it, so changes are taken back newest first.
 */
#include "text_document.h"

#include <numeric>

namespace vendrel {

namespace {

// Kept edits, at most; the oldest go first.
constexpr size_t kMaxKeptEdits = 1000;

} // namespace

void TextDocument::Assign(std::u16string_view text) {
    m_undo.clear();
    m_redo.clear();
    m_modified = false;
    m_text.Assign(text);
}

std::u16string TextDocument::Take() {
    m_undo.clear();
    m_redo.clear();
    return m_text.Take();
}

std::optional<TextEditResult> TextDocument::Replace(size_t from, size_t to,
                                                    std::u16string_view text, bool typed) {
    if (from == to && text.empty())
        return std::nullopt;
    m_redo.clear();
    m_modified = true;
    std::optional<Change> back;
    const TextEditResult result = Apply(from, to - from, text, back);
    const size_t length = result.caret - from;
    Change *last = m_undo.empty() ? nullptr : &m_undo.back();
    // Without an inverse the older changes are out of reach: their offsets count on this edit
    // being taken back first.
    if (!back) {
        m_undo.clear();
    } else if (typed && back->removed.empty() && last && last->typed && last->removed.empty() &&
               last->at + last->insertedLength == from) {
        // One character typed at 5 and another at 6 make one change at 5 of length 2, since 5 + 1
        // is where the second begins.
        last->insertedLength += length; // the typing run goes on
    } else {
        back->typed = typed;
        Keep(m_undo, std::move(*back));
    }
    return result;
}

TextEditResult TextDocument::Apply(size_t at, size_t length, std::u16string_view text,
                                   std::optional<Change> &back) {
    TextEditResult result;
    result.lines.line = m_text.LineOf(at);
    result.lines.column = at - m_text.LineStart(result.lines.line);
    result.lines.removedLines = m_text.LineOf(at + length) - result.lines.line + 1;
    back.reset();
    if (length <= kMaxUndoChars)
        back = Change{at, m_text.Slice(at, at + length), 0, false};
    const size_t inserted = m_text.Replace(at, at + length, text);
    if (back)
        back->insertedLength = inserted;
    result.lines.insertedLines = m_text.LineOf(at + inserted) - result.lines.line + 1;
    result.caret = at + inserted;
    result.undoable = back.has_value();
    return result;
}

void TextDocument::Keep(std::vector<Change> &stack, Change change) {
    stack.push_back(std::move(change));
    // Only removed text counts towards the bound. The newest change stays in any case; Apply has
    // already held it to kMaxUndoChars.
    size_t total =
        std::accumulate(stack.begin(), stack.end(), size_t{0},
                        [](size_t sum, const Change &c) { return sum + c.removed.size(); });
    size_t drop = 0;
    while (drop + 1 < stack.size() &&
           (stack.size() - drop > kMaxKeptEdits || total > kMaxUndoChars))
        total -= stack[drop++].removed.size();
    stack.erase(stack.begin(), stack.begin() + static_cast<ptrdiff_t>(drop));
}

std::optional<TextEditResult> TextDocument::Revert(std::vector<Change> &from,
                                                   std::vector<Change> &to) {
    if (from.empty())
        return std::nullopt;
    const Change change = std::move(from.back());
    from.pop_back();
    std::optional<Change> back;
    const TextEditResult result = Apply(change.at, change.insertedLength, change.removed, back);
    // Undoing an insertion of 3,000,000 characters removes more than the 2,097,152 allowed, so
    // neither it nor the changes undone before it can be redone.
    if (back)
        Keep(to, std::move(*back));
    else
        to.clear();
    return result;
}

} // namespace vendrel
