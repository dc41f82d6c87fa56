// The paste edit's input: typing, line breaks, deleting, the clipboard, undo, the input
// method, drops and the context menu. Moving the caret is the text pane's.
#include "CPasteEdit.h"

#include "platform/dropped_input.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTimer>

#include <algorithm>
#include <optional>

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

// Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo, whatever the desktop's key scheme says
// (X11's Redo is only Ctrl+Shift+Z); the scheme's own keys work too.
bool IsUndoKey(const QKeyEvent &key) {
    return key.keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Z) ||
           key.matches(QKeySequence::Undo);
}

bool IsRedoKey(const QKeyEvent &key) {
    const QKeyCombination pressed = key.keyCombination();
    return pressed == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
           pressed == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z) ||
           key.matches(QKeySequence::Redo);
}

std::u16string_view ViewOf(const QString &text) {
    return std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()),
                               static_cast<size_t>(text.size()));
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
        ReplaceSelection(ViewOf(text));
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
    if (IsUndoKey(*event))
        Undo();
    else if (IsRedoKey(*event))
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

// Dropped text, or a dropped file's content, goes in where it is dropped, as if pasted.
// Without a file reader, files are refused.
bool CPasteEdit::TakesDrop(const QDropEvent *event) const {
    const DropKind kind = KindOfDrop(event->mimeData());
    return kind == DropKind::Text || (kind == DropKind::File && m_readFile);
}

void CPasteEdit::dragEnterEvent(QDragEnterEvent *event) {
    AcceptDropAsCopy(event, TakesDrop(event));
}

void CPasteEdit::dragMoveEvent(QDragMoveEvent *event) {
    AcceptDropAsCopy(event, TakesDrop(event));
}

void CPasteEdit::dropEvent(QDropEvent *event) {
    if (!AcceptDropAsCopy(event, TakesDrop(event)))
        return;
    const DroppedInput dropped = ReadDrop(event->mimeData());
    SetCaretPos(PosAtPoint(event->position().toPoint()));
    setFocus();
    if (dropped.text) {
        ReplaceSelection(ViewOf(*dropped.text));
        return;
    }
    // Reading may take a moment or end in a message box: after the drop has finished, so
    // that the program the drag came from does not wait.
    QTimer::singleShot(0, this, [this, path = *dropped.file] { InsertFile(path); });
}

void CPasteEdit::InsertFile(const QString &path) {
    if (!m_readFile)
        return;
    if (const std::optional<std::u16string> text = m_readFile(path))
        ReplaceSelection(*text);
}

// Where the desktop has a primary selection, a middle click pastes it at the click, as
// X11 edits do.
void CPasteEdit::mousePressEvent(QMouseEvent *event) {
    QClipboard *clipboard = QApplication::clipboard();
    if (event->button() != Qt::MiddleButton || !clipboard->supportsSelection()) {
        CTextPane::mousePressEvent(event);
        return;
    }
    event->accept();
    const QString text = clipboard->text(QClipboard::Selection);
    if (text.isEmpty())
        return;
    SetCaretPos(PosAtPoint(event->position().toPoint()));
    ReplaceSelection(ViewOf(text));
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
