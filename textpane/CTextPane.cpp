// The text pane's lines, its scrolling and its painting.
#include "CTextPane.h"

#include "text_document.h"
#include "text_line_widths.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vendrel {

// Keeps the caret, the anchor and the scroll position of the pane in step with a text that a
// subclass supplies line by line, and paints the rows in view. After a change the subclass calls
// TextReplaced or TextEdited, which first tell the width cache, then place the caret, then set the
// scroll range, since each step relies on the one before. Caret moves go through SetCaretPos,
// which clamps, scrolls and restarts the blink. Sideways scrolling lives in m_scrollX, and a
// horizontal bar, where a subclass turns one on, only mirrors it. Columns become pixels through
// XOfColumn, and pixels become columns through ColumnAtX.
CTextPane::CTextPane(QWidget *parent) : QAbstractScrollArea(parent) {
    // Lines break only where the text breaks them; long lines are followed by the caret.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    verticalScrollBar()->setSingleStep(1);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int x) { SetScrollX(x); });
    ResetMetrics();
}

// Defined here because the header only forward-declares TextLineWidths, and the unique_ptr needs
// the complete type to delete it.
CTextPane::~CTextPane() = default;

void CTextPane::TextReplaced() {
    // The remembered widths belong to the old lines, so they go before anything below can measure.
    m_widths->ForgetLines();
    m_caret = m_anchor = TextPos{};
    m_goalX = -1;
    // Zeroed before UpdateScrollRange, which copies m_scrollX into the horizontal bar.
    m_scrollX = 0;
    UpdateScrollRange();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

void CTextPane::TextEdited(TextPos caret, const LineEdit &lines) {
    m_widths->LinesChanged(lines);
    m_caret = m_anchor = Clamp(caret);
    m_goalX = -1;
    // The range must cover the edited text before the caret is brought into view, because the
    // scroll bar cuts any value to its range: a caret on a newly added last line could not be
    // reached otherwise.
    UpdateScrollRange();
    EnsureCaretVisible();
    RestartBlink();
    viewport()->update();
}

void CTextPane::ResetMetrics() {
    m_drawFont = font();
    m_drawFont.setKerning(false);
    // A new cache rather than a cleared one, because widths measured with the former font are of
    // no use with this one.
    m_widths = std::make_unique<TextLineWidths>(m_drawFont);
}

QString CTextPane::toPlainText() const {
    QString out;
    for (size_t line = 0; line < LineCount(); ++line) {
        // The break goes before each line except the first, so the lines "a" and "" give "a\n" and
        // a single line gives no break.
        if (line > 0)
            out += QLatin1Char('\n');
        const std::u16string_view text = LineText(line);
        out += QStringView(text.data(), static_cast<qsizetype>(text.size()));
    }
    return out;
}

// Measured from the start of the text, without margin or scrolling; a place in the viewport is
// kMargin + XOfColumn - m_scrollX.
double CTextPane::XOfColumn(size_t line, size_t column) const {
    return m_widths->XOfColumn(line, LineText(line), column);
}

size_t CTextPane::ColumnAtX(size_t line, double x, bool nearest) const {
    return m_widths->ColumnAtX(line, LineText(line), x, nearest);
}

int CTextPane::LineHeight() const {
    // At least 1, since FullRows and PosAtPoint divide by it.
    return std::max(1, QFontMetrics(m_drawFont).height());
}

// Rows wholly in view.
int CTextPane::FullRows() const {
    // A view 304 pixels high with lines of 20 gives (304 - 4) / 20 = 15 rows. A view too low for
    // one row still counts as one, so Page Up and Page Down keep moving.
    return std::max(1, (viewport()->height() - kMargin) / LineHeight());
}

size_t CTextPane::FirstVisibleLine() const {
    return static_cast<size_t>(std::max(0, verticalScrollBar()->value()));
}

bool CTextPane::HasHorizontalBar() const {
    return horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
}

void CTextPane::UpdateScrollRange() {
    QScrollBar *bar = verticalScrollBar();
    const int rows = FullRows();
    // Scroll bars count in int, so the line count is capped before the cast.
    const auto lines = static_cast<int>(std::min<size_t>(LineCount(), INT32_MAX));
    // The bar's value is the first line in view: 100 lines and 30 rows give 0 to 70, and 70 shows
    // the last 30 lines.
    bar->setRange(0, std::max(0, lines - rows));
    bar->setPageStep(rows);
    if (!HasHorizontalBar())
        return;
    // Far enough for the caret after the widest line; a view beyond that comes back.
    const int room = std::max(1, viewport()->width() - 2 * kMargin);
    // The extra pixel is the caret's own width. Content 1000 wide in a viewport of 400 has 392 of
    // room, so the range ends at 609.
    const double widest = std::clamp(ContentWidth() + 1 - room, 0.0, double{INT32_MAX});
    QScrollBar *across = horizontalScrollBar();
    // Without this, setRange or setValue could call SetScrollX through the connection and replace
    // the fractional m_scrollX with the bar's whole number.
    const QSignalBlocker quiet(across);
    across->setRange(0, static_cast<int>(std::ceil(widest)));
    if (m_scrollX > across->maximum()) {
        m_scrollX = across->maximum();
        viewport()->update();
    }
    across->setPageStep(room);
    across->setSingleStep(std::max(1, QFontMetrics(m_drawFont).averageCharWidth()));
    across->setValue(static_cast<int>(std::lround(m_scrollX)));
}

// Caret moves, the sideways wheel and the user's own use of the bar all come here. The left limit
// is applied here; a right limit is up to the caller.
void CTextPane::SetScrollX(double x) {
    x = std::max(0.0, x);
    if (HasHorizontalBar()) {
        QScrollBar *across = horizontalScrollBar();
        const QSignalBlocker quiet(across);
        // A caret on a line wider than the widest measured one takes the range with it.
        if (x > across->maximum())
            across->setMaximum(static_cast<int>(std::ceil(std::min(x, double{INT32_MAX}))));
        across->setValue(static_cast<int>(std::lround(x)));
    }
    if (x == m_scrollX)
        return;
    m_scrollX = x;
    // The bar's signal is blocked above, so the repaint has to be asked for here.
    viewport()->update();
}

// Scrolls by whole lines and, sideways, by a quarter of the view, as an edit control does.
void CTextPane::EnsureCaretVisible() {
    QScrollBar *bar = verticalScrollBar();
    const size_t first = FirstVisibleLine();
    const auto rows = static_cast<size_t>(FullRows());
    if (m_caret.line < first)
        bar->setValue(static_cast<int>(m_caret.line));
    else if (m_caret.line >= first + rows)
        bar->setValue(static_cast<int>(m_caret.line - rows + 1));

    const double width = std::max(1, viewport()->width() - 2 * kMargin);
    // The caret lands a quarter of the view in from the edge it crossed, so the next few moves
    // need no scrolling. With a width of 400 and no scrolling, a caret at x 500 scrolls to 200 and
    // stands 300 into the view.
    const double x = XOfColumn(m_caret.line, m_caret.column);
    if (x < m_scrollX)
        SetScrollX(x - width / 4);
    else if (x > m_scrollX + width)
        SetScrollX(x - width * 3 / 4);
}

CTextPane::TextPos CTextPane::Clamp(TextPos pos) const {
    // The line comes first because the column's limit is the length of that line. LineCount must
    // not be zero, or the subtraction would wrap.
    pos.line = std::min(pos.line, LineCount() - 1);
    pos.column = std::min(pos.column, LineLength(pos.line));
    return pos;
}

// Leaves m_goalX alone, so that Up and Down can keep it across moves; callers that move the caret
// otherwise reset it themselves.
void CTextPane::SetCaretPos(TextPos pos, bool keepAnchor) {
    m_caret = Clamp(pos);
    if (!keepAnchor)
        m_anchor = m_caret;
    EnsureCaretVisible();
    RestartBlink();
    viewport()->update();
}

// The caret shows at once after any move, then blinks at the desktop's pace.
void CTextPane::RestartBlink() {
    m_caretOn = true;
    // The flash time covers one whole cycle, on and off, so 1000 ms toggles every 500. At zero or
    // less the caret stays on without blinking.
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

void CTextPane::timerEvent(QTimerEvent *event) {
    if (event->timerId() == m_dragScroll.timerId()) {
        // The point lies outside the view, so each tick finds a place just past the edge as it now
        // stands, and SetCaretPos scrolls there.
        SetCaretPos(PosAtPoint(m_dragPoint), true); // a line further each time
        return;
    }
    if (event->timerId() != m_blink.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    m_caretOn = !m_caretOn;
    viewport()->update(CaretRect().toAlignedRect());
}

QRectF CTextPane::CaretRect() const {
    // Subtracted as doubles because the caret may be above the view; the row is then negative and
    // the box falls outside the viewport, where unsigned numbers would wrap.
    const auto row = static_cast<double>(m_caret.line) - static_cast<double>(FirstVisibleLine());
    // Rounded down just as PaintLine does, so that a blink repaints the very pixels the caret was
    // drawn on.
    const double x = std::floor(kMargin + XOfColumn(m_caret.line, m_caret.column) - m_scrollX);
    return QRectF(x, kMargin + row * LineHeight(), 1, LineHeight());
}

void CTextPane::focusInEvent(QFocusEvent *event) {
    QAbstractScrollArea::focusInEvent(event);
    RestartBlink();
    viewport()->update();
}

void CTextPane::focusOutEvent(QFocusEvent *event) {
    QAbstractScrollArea::focusOutEvent(event);
    m_blink.stop();
    // A drag cut short by losing the focus must not go on scrolling.
    m_dragScroll.stop();
    viewport()->update();
}

void CTextPane::changeEvent(QEvent *event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The metrics come first, since the scroll range is worked out from the new line height.
        ResetMetrics();
        UpdateScrollRange();
        viewport()->update();
    }
}

void CTextPane::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
}

void CTextPane::paintEvent(QPaintEvent *) {
    QPainter painter(viewport());
    painter.setFont(m_drawFont);
    const TextPos selFrom = SelectionStart();
    const TextPos selTo = SelectionEnd();
    const int height = LineHeight();
    size_t line = FirstVisibleLine();
    // Stops at the bottom of the view or after the last line, whichever comes first; a row cut by
    // the bottom edge is still drawn.
    for (int top = kMargin; top < viewport()->height() && line < LineCount(); top += height, ++line)
        PaintLine(painter, line, top, selFrom, selTo);
}

// Draws the part of one line between the view's edges, its selected part and the caret.
void CTextPane::PaintLine(QPainter &painter, size_t line, int top, TextPos selFrom,
                          TextPos selTo) const {
    const double left = m_scrollX;
    const double right = m_scrollX + viewport()->width() - kMargin;
    // The viewport's left edge lies kMargin before the scrolled position, so text scrolled into
    // the margin is drawn too.
    const size_t first = ColumnAtX(line, left - kMargin, false);
    // One more character for the one cut by the right edge, two if it is a surrogate pair.
    const size_t length = LineLength(line);
    const size_t last = std::min(length, ColumnAtX(line, right, false) + 2);
    const auto toView = [&](size_t column) {
        return kMargin + XOfColumn(line, column) - m_scrollX;
    };
    const QFontMetricsF metrics(m_drawFont);
    const int height = LineHeight();
    const double baseline = top + metrics.ascent();
    const QPalette &pal = palette();
    painter.setPen(pal.color(QPalette::Text));
    DrawRuns(painter, line, first, last, baseline);

    if (selFrom != selTo && selFrom.line <= line && line <= selTo.line) {
        const size_t from = line == selFrom.line ? selFrom.column : 0;
        const size_t to = line == selTo.line ? selTo.column : length;
        // Both ends are held to the drawn columns, so a huge selected line is measured only near
        // the view. A selection wholly off to one side gives a band of no width.
        const double x0 = toView(std::min(std::max(from, first), last));
        double x1 = toView(std::min(std::max(to, first), last));
        // This also gives an empty line inside a selection a band one space wide, so that it shows
        // as selected.
        if (line < selTo.line && to >= last)
            x1 += metrics.horizontalAdvance(QLatin1Char(' ')); // the line break is selected too
        const QRectF band(x0, top, std::max(0.0, x1 - x0), height);
        painter.fillRect(band, pal.color(QPalette::Highlight));
        painter.save();
        // The same runs are drawn again at the same places, clipped to the band, so a character
        // only partly covered changes colour exactly at its edge.
        painter.setClipRect(band);
        painter.setPen(pal.color(QPalette::HighlightedText));
        DrawRuns(painter, line, first, last, baseline);
        painter.restore();
    }
    if (hasFocus() && m_caretOn && m_caret.line == line) {
        const double cx = std::floor(toView(m_caret.column));
        painter.fillRect(QRectF(cx, top, 1, height), pal.color(QPalette::Text));
    }
}

void CTextPane::DrawRuns(QPainter &painter, size_t line, size_t first, size_t last,
                         double baseline) const {
    const std::u16string_view text = LineText(line).substr(0, last);
    for (size_t run = first; run < last;) {
        // The text is cut at `last`, so when no tab is left find returns npos and min makes it
        // `last`. For "ab\tcd" drawn whole, "ab" goes at column 0, the tab is at 2, and "cd" goes
        // at column 3's own x; the tab itself is never drawn.
        const size_t tab = std::min(last, text.find(u'\t', run));
        if (tab > run)
            painter.drawText(
                QPointF(kMargin + XOfColumn(line, run) - m_scrollX, baseline),
                QString::fromUtf16(text.data() + run, static_cast<qsizetype>(tab - run)));
        run = tab + 1;
    }
}

} // namespace vendrel
