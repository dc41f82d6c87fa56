// The paste edit's edits and their undo, kept by its document, and the input method's
// composition.
#include "CPasteEdit.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

namespace vendrel {

CPasteEdit::CPasteEdit(QWidget *parent) : CTextPane(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    TextReplaced();
}

CPasteEdit::~CPasteEdit() = default;

void CPasteEdit::SetWindowText(std::u16string_view text) {
    // The cached width belongs to the old text, so it is dropped before TextReplaced can lead to a
    // ContentWidth call.
    m_contentWidth = -1;
    m_document.Assign(text);
    TextReplaced();
}

std::u16string CPasteEdit::GetWindowText() const {
    return m_document.Text().Slice(0, m_document.Text().Size());
}

std::u16string CPasteEdit::TakeWindowText() {
    m_contentWidth = -1;
    std::u16string text = m_document.Take();
    TextReplaced();
    return text;
}

CTextPane::TextPos CPasteEdit::PosOf(size_t offset) const {
    const PasteText &text = m_document.Text();
    const size_t line = text.LineOf(offset);
    return {line, offset - text.LineStart(line)};
}

void CPasteEdit::ReplaceSelection(std::u16string_view text, bool typed) {
    Edit(Offset(SelectionStart()), Offset(SelectionEnd()), text, typed);
}

void CPasteEdit::Edit(size_t from, size_t to, std::u16string_view text, bool typed) {
    const std::optional<TextEditResult> edit = m_document.Replace(from, to, text, typed);
    TextChangedBy(edit);
    // Signalled only after the view has taken up the edit, so a slot that reads the text or caret
    // finds the new state.
    if (edit && !edit->undoable)
        emit UndoHistoryLost();
}

void CPasteEdit::Undo() {
    TextChangedBy(m_document.Undo());
}

void CPasteEdit::Redo() {
    TextChangedBy(m_document.Redo());
}

// Edits, undo and redo all end here. An empty result leaves the cached width, caret and view as
// they are.
void CPasteEdit::TextChangedBy(const std::optional<TextEditResult> &edit) {
    if (!edit)
        return;
    m_contentWidth = -1;
    TextEdited(PosOf(edit->caret), edit->lines);
}

double CPasteEdit::ContentWidth() const {
    // Zero is a real width, that of an empty text, so a negative value marks "not measured". Only
    // the one line the document reports as longest is measured, and not again until an edit or a
    // font change.
    if (m_contentWidth < 0) {
        const size_t line = m_document.Text().LongestLine();
        m_contentWidth = XOfColumn(line, m_document.Text().LineLength(line));
    }
    return m_contentWidth;
}

void CPasteEdit::changeEvent(QEvent *event) {
    // The same text has another width in another font, so the cache is cleared before the base
    // class handles the change.
    if (event->type() == QEvent::FontChange)
        m_contentWidth = -1;
    CTextPane::changeEvent(event);
}

// What an input method is composing stands at the caret, underlined, over the text.
void CPasteEdit::paintEvent(QPaintEvent *event) {
    CTextPane::paintEvent(event);
    if (m_preedit.isEmpty())
        return;
    QPainter painter(viewport());
    painter.setFont(DrawFont());
    const QFontMetricsF metrics(DrawFont());
    const QRectF caret = CaretRect();
    const QRectF box(caret.x(), caret.y(), metrics.horizontalAdvance(m_preedit) + 1,
                     caret.height());
    // The composed text is not in the document, so the background is filled first to keep the text
    // beneath from showing through.
    painter.fillRect(box, palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Text));
    // drawText takes the baseline, not the top, hence the added ascent.
    painter.drawText(QPointF(box.x(), box.y() + metrics.ascent()), m_preedit);
    painter.drawLine(QPointF(box.left(), box.bottom() - 1), QPointF(box.right(), box.bottom() - 1));
}

} // namespace vendrel
