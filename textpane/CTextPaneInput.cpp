// The text pane's input: the caret's moves by key and mouse, the selection, Copy and
// Select All, and the wheel.
#include "CTextPane.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace vendrel {

namespace {

// Turns keys, mouse and wheel into caret moves, selections and scrolling. Most handlers work out a
// new place with NextPos, PrevPos, WordPos or PosAtPoint and hand it to SetCaretPos, whose second
// argument decides whether the anchor stays and the selection grows. The vertical keys share
// m_goalX, the x they aim for; sideways keys and the mouse reset it to -1. A finished selection is
// offered through OfferSelection, while a drag in progress waits for the button's release. The
// sideways wheel moves only the view and leaves the caret where it is.
bool IsWordChar(char16_t c) {
    return c > u' ' && c != u'\u3000';
}

} // namespace

// One step right: a line's end leads to the start of the next line, and the end of the text
// returns the same place.
CTextPane::TextPos CTextPane::NextPos(TextPos pos) const {
    const std::u16string_view line = LineText(pos.line);
    if (pos.column >= line.size())
        return pos.line + 1 < LineCount() ? TextPos{pos.line + 1, 0} : pos;
    ++pos.column;
    // Stopping between the halves of a pair would let an edit or a copy split a character. With a
    // pair at columns 1 and 2, the step from 1 goes to 3.
    if (pos.column < line.size() && line[pos.column] >= 0xDC00 && line[pos.column] <= 0xDFFF)
        ++pos.column; // the second half of a surrogate pair
    return pos;
}

// The mirror of NextPos: column 0 leads to the end of the line before, and the start of the text
// stays put.
CTextPane::TextPos CTextPane::PrevPos(TextPos pos) const {
    if (pos.column == 0)
        return pos.line > 0 ? TextPos{pos.line - 1, LineLength(pos.line - 1)} : pos;
    const std::u16string_view line = LineText(pos.line);
    --pos.column;
    if (pos.column > 0 && line[pos.column] >= 0xDC00 && line[pos.column] <= 0xDFFF)
        --pos.column;
    return pos;
}

// The start of the next or previous word; a line end counts as a stop.
CTextPane::TextPos CTextPane::WordPos(TextPos pos, bool forward) const {
    const std::u16string_view line = LineText(pos.line);
    if (forward) {
        if (pos.column >= line.size())
            return NextPos(pos);
        // Everything above a space except U+3000 counts as part of a word, punctuation included,
        // so "foo.bar" is one word. In "ab  cd" the first loop goes from 0 to 2 and the second to
        // 4, the start of "cd".
        while (pos.column < line.size() && IsWordChar(line[pos.column]))
            ++pos.column;
        while (pos.column < line.size() && !IsWordChar(line[pos.column]))
            ++pos.column;
        return pos;
    }
    if (pos.column == 0)
        return PrevPos(pos);
    // Backwards the gap is skipped first, then the word: in "ab  cd", column 4 goes to 2 and then
    // to 0.
    while (pos.column > 0 && !IsWordChar(line[pos.column - 1]))
        --pos.column;
    while (pos.column > 0 && IsWordChar(line[pos.column - 1]))
        --pos.column;
    return pos;
}

QString CTextPane::SelectedText() const {
    const TextPos from = SelectionStart();
    const TextPos to = SelectionEnd();
    QString out;
    for (size_t line = from.line; line <= to.line; ++line) {
        const std::u16string_view text = LineText(line);
        const size_t begin = line == from.line ? from.column : 0;
        const size_t end = line == to.line ? to.column : text.size();
        if (line > from.line)
            out += QLatin1Char('\n');
        out += QStringView(text.data() + begin, static_cast<qsizetype>(end - begin));
    }
    return out;
}

void CTextPane::Copy() const {
    const QString text = SelectedText();
    // With nothing selected the clipboard keeps what it had.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void CTextPane::SelectAll() {
    m_anchor = TextPos{};
    // The caret goes to the end, so the view moves there, and a following Shift+Left shortens the
    // selection from that end.
    m_caret = TextPos{LineCount() - 1, LineLength(LineCount() - 1)};
    EnsureCaretVisible();
    viewport()->update();
    OfferSelection();
}

void CTextPane::OfferSelection() const {
    QClipboard *clipboard = QApplication::clipboard();
    // An empty selection leaves the primary selection as it was, so a plain click does not wipe
    // what was offered before.
    if (HasSelection() && clipboard->supportsSelection())
        clipboard->setText(SelectedText(), QClipboard::Selection);
}

void CTextPane::keyPressEvent(QKeyEvent *event) {
    // The shortcuts are tested before the switch, through the toolkit's standard sequences, so
    // they follow the platform's key bindings.
    if (event == QKeySequence::Copy) {
        Copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        SelectAll();
        return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool word = event->modifiers() & Qt::ControlModifier;
    const auto rows = static_cast<size_t>(FullRows());
    // A copy, because the goal x below must still be measured at the caret's old place.
    TextPos pos = m_caret;
    bool vertical = false;
    switch (event->key()) {
    case Qt::Key_Left:
        pos = word ? WordPos(pos, false) : PrevPos(pos);
        break;
    case Qt::Key_Right:
        pos = word ? WordPos(pos, true) : NextPos(pos);
        break;
    case Qt::Key_Up:
        // On the first line Up leaves the place unchanged and does not count as vertical; without
        // Shift it still collapses the selection.
        vertical = pos.line > 0;
        pos.line -= vertical ? 1 : 0;
        break;
    case Qt::Key_Down:
        vertical = pos.line + 1 < LineCount();
        pos.line += vertical ? 1 : 0;
        break;
    case Qt::Key_PageUp:
        vertical = true;
        pos.line -= std::min(pos.line, rows);
        break;
    case Qt::Key_PageDown:
        vertical = true;
        pos.line = std::min(pos.line + rows, LineCount() - 1);
        break;
    case Qt::Key_Home:
        pos = word ? TextPos{} : TextPos{pos.line, 0};
        break;
    case Qt::Key_End:
        pos.line = word ? LineCount() - 1 : pos.line;
        pos.column = LineLength(pos.line);
        break;
    default:
        // Keys not handled here go to the base class, with the caret and the goal x untouched.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if (vertical) {
        // The goal is taken at the first vertical move and kept for the following ones. A caret at
        // x 300 that passes a line only 50 wide stands at that line's end, then returns to about
        // 300 on the next long line.
        if (m_goalX < 0)
            m_goalX = XOfColumn(m_caret.line, m_caret.column);
        pos.column = ColumnAtX(pos.line, m_goalX, true);
    } else {
        m_goalX = -1;
    }
    SetCaretPos(pos, extend);
    // Keys have no release handler to offer the selection, so each extending move does it.
    if (extend)
        OfferSelection();
    event->accept();
}

CTextPane::TextPos CTextPane::PosAtPoint(const QPoint &point) const {
    // Above or below the view (a drag going on past its edge): the line beyond the edge.
    const auto row = static_cast<long long>(std::floor(double(point.y() - kMargin) / LineHeight()));
    const long long wanted = static_cast<long long>(FirstVisibleLine()) + row;
    const size_t line = std::min(static_cast<size_t>(std::max(0LL, wanted)), LineCount() - 1);
    // Undoes the painting's offset, and takes the nearer side of a character so that a click lands
    // where it points.
    return {line, ColumnAtX(line, point.x() - kMargin + m_scrollX, true)};
}

void CTextPane::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_goalX = -1;
    SetCaretPos(PosAtPoint(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

// Selects the word under the mouse.
void CTextPane::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    const TextPos at = PosAtPoint(event->position().toPoint());
    const std::u16string_view line = LineText(at.line);
    size_t start = at.column;
    size_t end = at.column;
    // The word is widened both ways from the clicked place. In "foo bar" column 3 still selects
    // "foo", while a place with no word character on either side selects nothing.
    while (start > 0 && IsWordChar(line[start - 1]))
        --start;
    while (end < line.size() && IsWordChar(line[end]))
        ++end;
    m_goalX = -1;
    // The first call puts the caret and the anchor at the word's start; the second moves only the
    // caret, to its end.
    SetCaretPos({at.line, start});
    SetCaretPos({at.line, end}, true);
    OfferSelection();
}

// A drag extends the selection; held beyond the view's edge it goes on scrolling there.
void CTextPane::mouseMoveEvent(QMouseEvent *event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    m_goalX = -1;
    m_dragPoint = event->position().toPoint();
    SetCaretPos(PosAtPoint(m_dragPoint), true);
    if (viewport()->rect().contains(m_dragPoint))
        m_dragScroll.stop();
    else if (!m_dragScroll.isActive())
        m_dragScroll.start(kDragScrollMs, this);
}

// The end of a click, a drag or a double click: what it selected is offered.
void CTextPane::mouseReleaseEvent(QMouseEvent *event) {
    m_dragScroll.stop();
    event->setAccepted(event->button() == Qt::LeftButton);
    if (event->button() == Qt::LeftButton)
        OfferSelection();
}

// The vertical wheel scrolls lines; a sideways wheel or touchpad moves along the lines.
void CTextPane::wheelEvent(QWheelEvent *event) {
    const int dx = event->angleDelta().x();
    // An event with any sideways part is used for that alone; a purely vertical one goes to the
    // base class, which moves the vertical bar.
    if (dx == 0) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // Not beyond the end of the longest line in view (measured once, then remembered).
    double widest = 0;
    const size_t first = FirstVisibleLine();
    // One row more than fit, for the row cut by the bottom edge.
    for (size_t line = first; line < std::min(LineCount(), first + FullRows() + 1); ++line)
        widest = std::max(widest, XOfColumn(line, LineLength(line)));
    // The present position counts as allowed, so a view already further right, on account of the
    // caret, does not jump back.
    const double limit = std::max(m_scrollX, widest - (viewport()->width() - 2 * kMargin));
    const double step = dx / 120.0 * 3 * QFontMetricsF(m_drawFont).averageCharWidth();
    SetScrollX(std::min(m_scrollX - step, limit));
    event->accept();
}

// Copy and Select All, in the toolkit's own words so that they follow its translation.
void CTextPane::contextMenuEvent(QContextMenuEvent *event) {
    QMenu menu(this);
    QAction *copy = menu.addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"));
    copy->setEnabled(m_caret != m_anchor);
    QAction *all = menu.addAction(QCoreApplication::translate("QWidgetTextControl", "Select All"));
    // Waits until the menu closes and returns null when it is dismissed, so neither branch below
    // runs then.
    const QAction *chosen = menu.exec(event->globalPos());
    if (chosen == copy)
        Copy();
    else if (chosen == all)
        SelectAll();
}

} // namespace vendrel
