// The paste edit's text, its edits and their undo, and the input method's composition.
#include "CPasteEdit.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <numeric>

namespace vendrel {

namespace {

// Kept edits, at most; the oldest go first.
constexpr size_t kMaxKeptEdits = 1000;

} // namespace

CPasteEdit::CPasteEdit(QWidget *parent) : CTextPane(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Qt sends input method events only to widgets with this attribute; without it
    // inputMethodEvent would get no composition.
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    // Set up here because virtual calls such as LineCount reach this class only once the base
    // constructor is done.
    TextReplaced();
}

CPasteEdit::~CPasteEdit() = default;

void CPasteEdit::SetWindowText(std::u16string_view text) {
    // Kept changes hold offsets into the old text and would mean nothing in the new one.
    m_undo.clear();
    m_redo.clear();
    m_modified = false;
    m_contentWidth = -1;
    m_text.Assign(text);
    TextReplaced();
}

std::u16string CPasteEdit::GetWindowText() const {
    return m_text.Slice(0, m_text.Size());
}

std::u16string CPasteEdit::TakeWindowText() {
    m_undo.clear();
    m_redo.clear();
    m_contentWidth = -1;
    std::u16string text = m_text.Take();
    TextReplaced();
    return text;
}

CTextPane::TextPos CPasteEdit::PosOf(size_t offset) const {
    const size_t line = m_text.LineOf(offset);
    return {line, offset - m_text.LineStart(line)};
}

void CPasteEdit::ReplaceSelection(std::u16string_view text, bool typed) {
    Edit(Offset(SelectionStart()), Offset(SelectionEnd()), text, typed);
}

void CPasteEdit::Edit(size_t from, size_t to, std::u16string_view text, bool typed) {
    // Replacing nothing by nothing must not throw away the redo stack or mark the text modified.
    if (from == to && text.empty())
        return;
    m_redo.clear();
    m_modified = true;
    std::optional<Change> back;
    const size_t length = Apply(from, to - from, text, back);
    Change *last = m_undo.empty() ? nullptr : &m_undo.back();
    if (!back) {
        // Older changes count their offsets in the text as it was before this edit. As this edit
        // can't be taken back, they no longer fit.
        m_undo.clear();
    } else if (typed && back->removed.empty() && last && last->typed && last->removed.empty() &&
               last->at + last->insertedLength == from) {
        // Typing "a" at 5 keeps a change at 5 of length 1; "b" at 6 meets 5 + 1 and makes the
        // length 2, so one Undo removes both.
        last->insertedLength += length; // the typing run goes on
    } else {
        back->typed = typed;
        Keep(m_undo, std::move(*back));
    }
    TextChangedBy(from + length);
}

// The removed text has to be copied before Replace overwrites it. The inserted length is taken
// from Replace, not from `text`, because line breaks may grow to "\r\n" on the way in.
size_t CPasteEdit::Apply(size_t at, size_t length, std::u16string_view text,
                         std::optional<Change> &back) {
    back.reset();
    if (length <= kMaxUndoChars)
        back = Change{at, m_text.Slice(at, at + length), 0, false};
    const size_t inserted = m_text.Replace(at, at + length, text);
    if (back)
        back->insertedLength = inserted;
    return inserted;
}

void CPasteEdit::Keep(std::vector<Change> &stack, Change change) {
    stack.push_back(std::move(change));
    size_t total =
        std::accumulate(stack.begin(), stack.end(), size_t{0},
                        [](size_t sum, const Change &c) { return sum + c.removed.size(); });
    size_t drop = 0;
    // Drops from the oldest end, but the newest change always stays. With removed texts of 1.5 and
    // 1 million characters the total passes the limit of 2,097,152, so the first goes. Inserted
    // text costs nothing here, as only its length is kept.
    while (drop + 1 < stack.size() &&
           (stack.size() - drop > kMaxKeptEdits || total > kMaxUndoChars))
        total -= stack[drop++].removed.size();
    stack.erase(stack.begin(), stack.begin() + static_cast<ptrdiff_t>(drop));
}

// Takes the newest change of `from` back; the change that redoes it goes on `to`.
void CPasteEdit::Revert(std::vector<Change> &from, std::vector<Change> &to) {
    if (from.empty())
        return;
    const Change change = std::move(from.back());
    from.pop_back();
    std::optional<Change> back;
    // Undoing is itself an edit: the inserted stretch is replaced by the removed text, and Apply
    // builds the opposite change. That one is not marked typed, so later typing starts a new run
    // after a redo.
    const size_t length = Apply(change.at, change.insertedLength, change.removed, back);
    if (back)
        Keep(to, std::move(*back));
    else
        to.clear();
    TextChangedBy(change.at + length);
}

void CPasteEdit::Undo() {
    Revert(m_undo, m_redo);
}

void CPasteEdit::Redo() {
    Revert(m_redo, m_undo);
}

// Edit and Revert both end here, with the caret offset counted in the changed text.
void CPasteEdit::TextChangedBy(size_t caretOffset) {
    m_contentWidth = -1;
    TextEdited(PosOf(caretOffset));
}

double CPasteEdit::ContentWidth() const {
    // Measured only when asked for after a change; a negative value marks it as stale.
    if (m_contentWidth < 0) {
        const size_t line = m_text.LongestLine();
        m_contentWidth = XOfColumn(line, m_text.LineLength(line));
    }
    return m_contentWidth;
}

void CPasteEdit::changeEvent(QEvent *event) {
    // The text is the same, but its width in the new font is not.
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
    // The composition is not part of the text, so the characters it lies over are painted out
    // first.
    painter.fillRect(box, palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Text));
    // drawText places the baseline, not the top, hence the ascent.
    painter.drawText(QPointF(box.x(), box.y() + metrics.ascent()), m_preedit);
    painter.drawLine(QPointF(box.left(), box.bottom() - 1), QPointF(box.right(), box.bottom() - 1));
}

} // namespace vendrel
