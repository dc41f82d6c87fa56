// The report pane's text and lines, its scrolling and its painting.
#include "CReportEdit.h"

#include "text_line_widths.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vendrel {

// The order at the end matters: SplitLines uses the measuring object that ResetMetrics creates,
// and even for an empty text it leaves one empty line, which LineText and Clamp count on when they
// take the last index.
CReportEdit::CReportEdit(QWidget *parent) : QAbstractScrollArea(parent) {
    // Lines break only where the text breaks them; long lines are followed by the caret.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    verticalScrollBar()->setSingleStep(1);
    ResetMetrics();
    SplitLines();
}

// Defined here because the header only forward-declares TextLineWidths, and unique_ptr needs the
// complete type to delete it.
CReportEdit::~CReportEdit() = default;

void CReportEdit::SetWindowText(std::u16string_view text) {
    // The copy is made before m_text changes, so the argument may be a view into the pane's own
    // text.
    SetWindowText(std::u16string(text));
}

void CReportEdit::SetWindowText(std::u16string &&text) {
    m_text = std::move(text);
    // Must follow the new text at once: m_lines holds offsets into m_text, and the steps below
    // work from the new line count.
    SplitLines();
    m_caret = m_anchor = TextPos{};
    m_goalX = -1;
    m_scrollX = 0;
    UpdateScrollRange();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

// "\r\n", a lone "\r" and "\n" each end a line.
void CReportEdit::SplitLines() {
    // For "a\r\nb" this stores {0, 1} and {3, 1}: the break belongs to neither line. A text ending
    // in a break gets an empty last line.
    m_lines.clear();
    m_widths->ForgetLines();
    size_t start = 0;
    for (size_t i = 0; i < m_text.size(); ++i) {
        const char16_t c = m_text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        m_lines.push_back({start, i - start});
        if (c == u'\r' && i + 1 < m_text.size() && m_text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    m_lines.push_back({start, m_text.size() - start});
}

void CReportEdit::ResetMetrics() {
    m_drawFont = font();
    m_drawFont.setKerning(false);
    // Built anew so that no width measured with the previous font survives; drawing uses the same
    // m_drawFont, which keeps caret and selection aligned with the glyphs.
    m_widths = std::make_unique<TextLineWidths>(m_drawFont);
}

std::u16string_view CReportEdit::LineText(size_t line) const {
    // A line past the end yields the last line. The returned view points into m_text, so it is
    // good only until the text is replaced.
    const Line &l = m_lines[std::min(line, m_lines.size() - 1)];
    return std::u16string_view(m_text).substr(l.start, l.length);
}

QString CReportEdit::toPlainText() const {
    QString out;
    for (size_t line = 0; line < m_lines.size(); ++line) {
        if (line > 0)
            out += QLatin1Char('\n');
        const std::u16string_view text = LineText(line);
        out += QStringView(text.data(), static_cast<qsizetype>(text.size()));
    }
    return out;
}

double CReportEdit::XOfColumn(size_t line, size_t column) const {
    return m_widths->XOfColumn(line, LineText(line), column);
}

size_t CReportEdit::ColumnAtX(size_t line, double x, bool nearest) const {
    return m_widths->ColumnAtX(line, LineText(line), x, nearest);
}

int CReportEdit::LineHeight() const {
    // At least 1, because FullRows divides by it.
    return std::max(1, QFontMetrics(m_drawFont).height());
}

// Rows wholly in view.
int CReportEdit::FullRows() const {
    // A viewport 104 pixels high with 20-pixel lines has (104 - 4) / 20 = 5 full rows. The minimum
    // of 1 keeps paging and caret scrolling working in a tiny view.
    return std::max(1, (viewport()->height() - kMargin) / LineHeight());
}

size_t CReportEdit::FirstVisibleLine() const {
    return static_cast<size_t>(std::max(0, verticalScrollBar()->value()));
}

void CReportEdit::UpdateScrollRange() {
    QScrollBar *bar = verticalScrollBar();
    const int rows = FullRows();
    const auto lines = static_cast<int>(std::min<size_t>(m_lines.size(), INT32_MAX));
    // The highest value puts the last line on the bottom full row: 100 lines with 30 rows scroll
    // from 0 to 70.
    bar->setRange(0, std::max(0, lines - rows));
    bar->setPageStep(rows);
}

void CReportEdit::SetScrollX(double x) {
    x = std::max(0.0, x);
    if (x == m_scrollX)
        return;
    m_scrollX = x;
    viewport()->update();
}

// Scrolls by whole lines and, sideways, by a quarter of the view, as an edit control does.
void CReportEdit::EnsureCaretVisible() {
    QScrollBar *bar = verticalScrollBar();
    const size_t first = FirstVisibleLine();
    const auto rows = static_cast<size_t>(FullRows());
    if (m_caret.line < first)
        bar->setValue(static_cast<int>(m_caret.line));
    else if (m_caret.line >= first + rows)
        bar->setValue(static_cast<int>(m_caret.line - rows + 1));

    const double width = std::max(1, viewport()->width() - 2 * kMargin);
    const double x = XOfColumn(m_caret.line, m_caret.column);
    // In a view 400 wide, a caret at x 1000 scrolls to 900 when it left on the left side and to
    // 700 on the right, so a quarter of the view stays visible beyond it.
    if (x < m_scrollX)
        SetScrollX(x - width / 4);
    else if (x > m_scrollX + width)
        SetScrollX(x - width * 3 / 4);
}

CReportEdit::TextPos CReportEdit::Clamp(TextPos pos) const {
    // The line is limited first, since the column's limit is read from that line.
    pos.line = std::min(pos.line, m_lines.size() - 1);
    pos.column = std::min(pos.column, m_lines[pos.line].length);
    return pos;
}

void CReportEdit::SetCaretPos(TextPos pos, bool keepAnchor) {
    m_caret = Clamp(pos);
    if (!keepAnchor)
        m_anchor = m_caret;
    EnsureCaretVisible();
    // Needed even when nothing scrolled, because the caret or the selection has changed.
    viewport()->update();
}

void CReportEdit::focusInEvent(QFocusEvent *event) {
    QAbstractScrollArea::focusInEvent(event);
    // The caret is painted only while the pane has the focus.
    viewport()->update();
}

void CReportEdit::focusOutEvent(QFocusEvent *event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void CReportEdit::changeEvent(QEvent *event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Comes before the range update, which counts rows by the new font's height.
        ResetMetrics();
        UpdateScrollRange();
        viewport()->update();
    }
}

void CReportEdit::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
}

void CReportEdit::paintEvent(QPaintEvent *) {
    QPainter painter(viewport());
    painter.setFont(m_drawFont);
    const auto less = [](const TextPos &a, const TextPos &b) {
        return a.line < b.line || (a.line == b.line && a.column < b.column);
    };
    // The caret lies before the anchor when selecting backwards, so both ends are put in text
    // order for PaintLine.
    const TextPos selFrom = std::min(m_caret, m_anchor, less);
    const TextPos selTo = std::max(m_caret, m_anchor, less);
    const int height = LineHeight();
    size_t line = FirstVisibleLine();
    // Runs to the viewport's bottom edge, so a row cut off there is drawn too, though FullRows
    // leaves it out.
    for (int top = kMargin; top < viewport()->height() && line < m_lines.size();
         top += height, ++line)
        PaintLine(painter, line, top, selFrom, selTo);
}

// Draws the part of one line between the view's edges, its selected part and the caret.
void CReportEdit::PaintLine(QPainter &painter, size_t line, int top, TextPos selFrom,
                            TextPos selTo) const {
    const std::u16string_view text = LineText(line);
    const double left = m_scrollX;
    const double right = m_scrollX + viewport()->width() - kMargin;
    const size_t first = ColumnAtX(line, left - kMargin, false);
    // One more character for the one cut by the right edge, two if it is a surrogate pair.
    const size_t last = std::min(text.size(), ColumnAtX(line, right, false) + 2);
    const auto toView = [&](size_t column) {
        return kMargin + XOfColumn(line, column) - m_scrollX;
    };
    const QFontMetricsF metrics(m_drawFont);
    const int height = LineHeight();
    const double baseline = top + metrics.ascent();
    QString shown = QString::fromUtf16(text.data() + first, static_cast<qsizetype>(last - first));
    // One character for one, so columns in the drawn string still match those of the text.
    shown.replace(QLatin1Char('\t'), QLatin1Char(' '));
    const double x = toView(first);
    const QPalette &pal = palette();
    painter.setPen(pal.color(QPalette::Text));
    painter.drawText(QPointF(x, baseline), shown);

    if (selFrom != selTo && selFrom.line <= line && line <= selTo.line) {
        const size_t from = line == selFrom.line ? selFrom.column : 0;
        const size_t to = line == selTo.line ? selTo.column : text.size();
        // Both ends are held within the drawn part; a selection wholly outside it gives a band of
        // no width.
        const double x0 = toView(std::min(std::max(from, first), last));
        double x1 = toView(std::min(std::max(to, first), last));
        if (line < selTo.line && to >= last)
            x1 += metrics.horizontalAdvance(QLatin1Char(' ')); // the line break is selected too
        const QRectF band(x0, top, std::max(0.0, x1 - x0), height);
        painter.fillRect(band, pal.color(QPalette::Highlight));
        painter.save();
        // The same string is drawn again at the same x and clipped to the band, so selected glyphs
        // do not shift; restore lifts the clip before the caret and later lines are painted.
        painter.setClipRect(band);
        painter.setPen(pal.color(QPalette::HighlightedText));
        painter.drawText(QPointF(x, baseline), shown);
        painter.restore();
    }
    if (hasFocus() && m_caret.line == line) {
        const double cx = std::floor(toView(m_caret.column));
        painter.fillRect(QRectF(cx, top, 1, height), pal.color(QPalette::Text));
    }
}

} // namespace vendrel
