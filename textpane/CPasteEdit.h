// The paste dialog's edit: a text pane that can be typed in, pasted into and edited, for
// plan texts of any size. Its line breaks are "\r\n" whatever the text came with and
// whichever key made them (Return and Enter with any modifier). Its document holds the
// text once, and the history of its edits; the edit lays out only what is in view.
//
// Ctrl+Z undoes; Ctrl+Y and Ctrl+Shift+Z redo, on every desktop. An edit too big to be
// taken back (see TextDocument) is announced by UndoHistoryLost.
//
// Dropped text goes in where it is dropped, as does the content of a dropped file, read by
// the file reader its owner gives it (the program's own, as 開く... reads). A drop is
// always a copy: the program the drag came from keeps its text.
// Where the desktop has a primary selection (X11), a middle click pastes it.
#pragma once

#include "CTextPane.h"
#include "text_document.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vendrel {

class CPasteEdit : public CTextPane {
    Q_OBJECT
public:
    // Reads a dropped file: its text, or nothing once the reader has told the user why not.
    using FileReader = std::function<std::optional<std::u16string>(const QString &path)>;

    explicit CPasteEdit(QWidget *parent = nullptr);
    ~CPasteEdit() override;

    // Replaces the text, its breaks made "\r\n": nothing to undo, not modified, the caret
    // at the start.
    void SetWindowText(std::u16string_view text);
    // A copy of the text, with "\r\n" breaks.
    std::u16string GetWindowText() const;
    // Hands the text over and leaves the edit empty.
    std::u16string TakeWindowText();

    // Until a reader is set, dropped files are refused.
    void SetFileReader(FileReader reader) { m_readFile = std::move(reader); }

    bool isReadOnly() const { return false; }
    size_t LineCount() const override { return m_document.Text().LineCount(); }
    std::u16string_view LineText(size_t line) const override {
        return m_document.Text().Line(line);
    }

    // Replaces the selection (at the caret when nothing is selected) by `text`; the caret
    // goes after it.
    void ReplaceSelection(std::u16string_view text) { ReplaceSelection(text, false); }
    void Cut();
    void Paste();
    void Undo();
    void Redo();
    bool IsUndoAvailable() const { return m_document.CanUndo(); }
    bool IsRedoAvailable() const { return m_document.CanRedo(); }
    bool IsModified() const { return m_document.IsModified(); }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // An edit taking back more characters than this is not kept for undo.
    static constexpr size_t kMaxUndoChars = TextDocument::kMaxUndoChars;

signals:
    // An edit was too big to be taken back; the edits before it cannot be either.
    void UndoHistoryLost();

protected:
    double ContentWidth() const override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    size_t Offset(TextPos pos) const { return m_document.Text().LineStart(pos.line) + pos.column; }
    TextPos PosOf(size_t offset) const;
    void ReplaceSelection(std::u16string_view text, bool typed);
    // Replaces [from, to) by `text`, keeps the edit for undo and puts the caret after it.
    void Edit(size_t from, size_t to, std::u16string_view text, bool typed);
    // Deletes the selection, or the character or word before or after the caret.
    void DeleteAround(bool forward, bool word);
    void TextChangedBy(const std::optional<TextEditResult> &edit);
    bool TakesDrop(const QDropEvent *event) const;
    // Reads a dropped file with the file reader and puts its text at the caret.
    void InsertFile(const QString &path);

    TextDocument m_document;
    FileReader m_readFile;
    QString m_preedit;                  // what an input method is composing, shown at the caret
    mutable double m_contentWidth = -1; // the widest line's width, or -1 until measured
};

} // namespace vendrel
