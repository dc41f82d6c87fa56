// The paste dialog's edit: a text pane that can be typed in, pasted into and edited, for
// plan texts of any size. Its line breaks are "\r\n" whatever the text came with and
// whichever key made them (Return and Enter with any modifier). It holds the text once,
// in a buffer with a gap where the editing goes on; it lays out only what is in view.
//
// Undo and Redo go back and forth over the edits, as far as the text they take back stays
// small: an edit that removes more than a few megabytes (replacing a whole big plan) cannot
// be taken back, and the edits before it are forgotten, so that the edit never holds a big
// text twice.
#pragma once

#include "CTextPane.h"
#include "paste_text.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vendrel {

class CPasteEdit : public CTextPane {
    Q_OBJECT
public:
    explicit CPasteEdit(QWidget *parent = nullptr);
    ~CPasteEdit() override;

    // Replaces the text, its breaks made "\r\n": nothing to undo, not modified, the caret
    // at the start.
    void SetWindowText(std::u16string_view text);
    // A copy of the text, with "\r\n" breaks.
    std::u16string GetWindowText() const;
    // Hands the text over and leaves the edit empty.
    std::u16string TakeWindowText();

    bool isReadOnly() const { return false; }
    size_t LineCount() const override { return m_text.LineCount(); }
    std::u16string_view LineText(size_t line) const override { return m_text.Line(line); }

    // Replaces the selection (at the caret when nothing is selected) by `text`; the caret
    // goes after it.
    void ReplaceSelection(std::u16string_view text) { ReplaceSelection(text, false); }
    void Cut();
    void Paste();
    void Undo();
    void Redo();
    bool IsUndoAvailable() const { return !m_undo.empty(); }
    bool IsRedoAvailable() const { return !m_redo.empty(); }
    bool IsModified() const { return m_modified; }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // An edit taking back more characters than this is not kept for undo.
    static constexpr size_t kMaxUndoChars = size_t{2} << 20;

protected:
    double ContentWidth() const override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // One edit: at `at`, `insertedLength` characters stand where `removed` stood.
    struct Change {
        size_t at = 0;
        std::u16string removed;
        size_t insertedLength = 0;
        bool typed = false; // typed characters; one typing run is taken back at once
    };

    size_t Offset(TextPos pos) const { return m_text.LineStart(pos.line) + pos.column; }
    TextPos PosOf(size_t offset) const;
    void ReplaceSelection(std::u16string_view text, bool typed);
    // Replaces [from, to) by `text`, keeps the edit for undo and puts the caret after it.
    void Edit(size_t from, size_t to, std::u16string_view text, bool typed);
    // Replaces `length` characters at `at` by `text`; returns how many went in. `back` gets
    // the change that takes it back, unless what it would keep is too big.
    size_t Apply(size_t at, size_t length, std::u16string_view text, std::optional<Change> &back);
    // Keeps a change on an undo or redo stack, within the stacks' bounds.
    static void Keep(std::vector<Change> &stack, Change change);
    void Revert(std::vector<Change> &from, std::vector<Change> &to);
    // Deletes the selection, or the character or word before or after the caret.
    void DeleteAround(bool forward, bool word);
    void TextChangedBy(size_t caretOffset);

    PasteText m_text;
    std::vector<Change> m_undo;
    std::vector<Change> m_redo;
    bool m_modified = false;
    QString m_preedit;                  // what an input method is composing, shown at the caret
    mutable double m_contentWidth = -1; // the widest line's width, or -1 until measured
};

} // namespace vendrel
