// The paste edit's input: typing, line breaks, deleting, the clipboard, undo, the input
// method and the context menu. Moving the caret is the text pane's.
#include "CPasteEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

#include <algorithm>

namespace vendrel {

namespace {

// How much of the caret's line an input method is shown around the caret.
constexpr size_t kSurroundingChars = 256;
// Selections longer than this are not handed to an input method.
constexpr qsizetype kMaxImSelection = 4096;

bool IsLineBreakKey(const QKeyEvent &key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

// Text a key types: printable characters, not a shortcut (Ctrl without Alt; AltGr is
// Ctrl+Alt on some keyboards).
bool TypesText(const QKeyEvent &key) {
    const QString text = key.text();
    if (text.isEmpty())
        return false;
    const Qt::KeyboardModifiers mods = key.modifiers();
    if ((mods & (Qt::ControlModifier | Qt::MetaModifier)) && !(mods & Qt::AltModifier))
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.isPrint() || c.isSurrogate(); });
}

} // namespace

void CPasteEdit::Cut() {
    if (!HasSelection())
        return;
    Copy();
    ReplaceSelection(u"");
}

void CPasteEdit::Paste() {
    const QString text = QApplication::clipboard()->text();
    if (!text.isEmpty())
        ReplaceSelection(std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()),
                                             static_cast<size_t>(text.size())));
}

void CPasteEdit::DeleteAround(bool forward, bool word) {
    if (HasSelection()) {
        ReplaceSelection(u"");
        return;
    }
    const TextPos caret = CaretPos();
    const TextPos other = forward ? (word ? WordPos(caret, true) : NextPos(caret))
                                  : (word ? WordPos(caret, false) : PrevPos(caret));
    Edit(Offset(std::min(caret, other)), Offset(std::max(caret, other)), u"", false);
}

void CPasteEdit::keyPressEvent(QKeyEvent *event) {
    event->accept();
    if (event == QKeySequence::Undo)
        Undo();
    else if (event == QKeySequence::Redo)
        Redo();
    else if (event == QKeySequence::Cut)
        Cut();
    else if (event == QKeySequence::Paste)
        Paste();
    else if (event == QKeySequence::DeleteStartOfWord)
        DeleteAround(false, true);
    else if (event == QKeySequence::DeleteEndOfWord)
        DeleteAround(true, true);
    else if (event->key() == Qt::Key_Backspace)
        DeleteAround(false, false);
    else if (event->key() == Qt::Key_Delete)
        DeleteAround(true, false);
    // Every key that breaks a line, whatever the modifiers, breaks it the one way.
    else if (IsLineBreakKey(*event))
        ReplaceSelection(u"\r\n");
    else if (TypesText(*event))
        ReplaceSelection(event->text().toStdU16String(), true);
    else
        CTextPane::keyPressEvent(event);
}

void CPasteEdit::inputMethodEvent(QInputMethodEvent *event) {
    if (!event->commitString().isEmpty())
        ReplaceSelection(event->commitString().toStdU16String(), true);
    m_preedit = event->preeditString();
    viewport()->update();
    event->accept();
}

// The input method sees the caret's place and a stretch of its line around the caret.
QVariant CPasteEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    const TextPos caret = CaretPos();
    const std::u16string_view line = LineText(caret.line);
    const size_t first = caret.column - std::min(caret.column, kSurroundingChars);
    const size_t last = std::min(line.size(), caret.column + kSurroundingChars);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
    case Qt::ImFont:
        return DrawFont();
    case Qt::ImCursorRectangle:
        return CaretRect().translated(viewport()->geometry().topLeft());
    case Qt::ImSurroundingText:
        return QString::fromUtf16(line.data() + first, static_cast<qsizetype>(last - first));
    case Qt::ImCursorPosition:
        return static_cast<int>(caret.column - first);
    case Qt::ImAnchorPosition: {
        const TextPos anchor = HasSelection()
                                   ? (caret == SelectionStart() ? SelectionEnd() : SelectionStart())
                                   : caret;
        const bool near =
            anchor.line == caret.line && anchor.column >= first && anchor.column <= last;
        return static_cast<int>((near ? anchor.column : caret.column) - first);
    }
    case Qt::ImCurrentSelection: {
        const QString selected = SelectedText();
        return selected.size() <= kMaxImSelection ? selected : QString();
    }
    default:
        return CTextPane::inputMethodQuery(query);
    }
}

// Dropped text goes in where it is dropped, as if pasted there.
void CPasteEdit::dragEnterEvent(QDragEnterEvent *event) {
    event->setAccepted(event->mimeData()->hasText());
}

void CPasteEdit::dragMoveEvent(QDragMoveEvent *event) {
    event->setAccepted(event->mimeData()->hasText());
}

void CPasteEdit::dropEvent(QDropEvent *event) {
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    const QString text = event->mimeData()->text();
    SetCaretPos(PosAtPoint(event->position().toPoint()));
    ReplaceSelection(std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()),
                                         static_cast<size_t>(text.size())));
    event->acceptProposedAction();
    setFocus();
}

// The edit's menu in the toolkit's own words, so that it follows its translation.
void CPasteEdit::contextMenuEvent(QContextMenuEvent *event) {
    const auto tr = [](const char *text) {
        return QCoreApplication::translate("QWidgetTextControl", text);
    };
    QMenu menu(this);
    QAction *undo = menu.addAction(tr("&Undo"), this, &CPasteEdit::Undo);
    undo->setEnabled(IsUndoAvailable());
    QAction *redo = menu.addAction(tr("&Redo"), this, &CPasteEdit::Redo);
    redo->setEnabled(IsRedoAvailable());
    menu.addSeparator();
    QAction *cut = menu.addAction(tr("Cu&t"), this, &CPasteEdit::Cut);
    cut->setEnabled(HasSelection());
    QAction *copy = menu.addAction(tr("&Copy"), this, [this] { Copy(); });
    copy->setEnabled(HasSelection());
    QAction *paste = menu.addAction(tr("&Paste"), this, &CPasteEdit::Paste);
    const QMimeData *offered = QApplication::clipboard()->mimeData();
    paste->setEnabled(offered && offered->hasText());
    QAction *erase = menu.addAction(tr("Delete"), this, [this] { ReplaceSelection(u""); });
    erase->setEnabled(HasSelection());
    menu.addSeparator();
    menu.addAction(tr("Select All"), this, [this] { SelectAll(); });
    menu.exec(event->globalPos());
}

} // namespace vendrel
