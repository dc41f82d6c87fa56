#include "drawing.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vendrel {

namespace {

// One row of a filled shape: pixels first..last; empty when first > last.
struct Span {
    int first = 0;
    int last = -1;

    bool IsEmpty() const { return first > last; }
    friend bool operator==(const Span &, const Span &) = default;
};

Span Intersect(Span a, Span b) {
    return {std::max(a.first, b.first), std::min(a.last, b.last)};
}

// The pixels of a filled rounded rectangle: those whose centre lies inside the rectangle
// with its corners cut by the ellipse. Each corner row's inset is computed once and used
// for all four corners, so the shape is exactly symmetric.
class RoundShape {
public:
    RoundShape(const PixelRect &rect, int ellipseWidth, int ellipseHeight) : m_rect(rect) {
        if (rect.IsEmpty())
            return;
        // GDI shrinks an ellipse larger than the rectangle to the rectangle.
        const double rx = std::clamp(ellipseWidth, 0, rect.Width()) / 2.0;
        const double ry = std::clamp(ellipseHeight, 0, rect.Height()) / 2.0;
        for (int k = 0; k + 0.5 < ry; ++k) {
            const double dy = (ry - (k + 0.5)) / ry;
            const double halfChord = rx * std::sqrt(std::max(0.0, 1.0 - dy * dy));
            m_insets.push_back(std::max(0, static_cast<int>(std::ceil(rx - halfChord - 0.5))));
        }
    }

    Span Row(int y) const {
        if (m_rect.IsEmpty() || y < m_rect.top || y >= m_rect.bottom)
            return {};
        const size_t fromEdge =
            static_cast<size_t>(std::min(y - m_rect.top, m_rect.bottom - 1 - y));
        const int inset = fromEdge < m_insets.size() ? m_insets[fromEdge] : 0;
        return {m_rect.left + inset, m_rect.right - 1 - inset};
    }

private:
    PixelRect m_rect;
    std::vector<int> m_insets; // by row distance from the top (and bottom) edge
};

PixelRect Inflate(const PixelRect &r, int by) {
    return {r.left - by, r.top - by, r.right + by, r.bottom + by};
}

void FillSpanRows(QPainter &painter, Span span, int top, int bottom, const QColor &color) {
    if (span.IsEmpty() || bottom <= top)
        return;
    painter.fillRect(QRect(span.first, top, span.last - span.first + 1, bottom - top), color);
}

QString WithLineSeparators(QString text) {
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return text;
}

void DrawSingleLine(QPainter &painter, const PixelRect &rect, const QString &text,
                    unsigned format) {
    const QFontMetrics metrics = painter.fontMetrics();
    const QString line =
        (format & kTextEndEllipsis) ? metrics.elidedText(text, Qt::ElideRight, rect.Width()) : text;
    int x = rect.left;
    if (format & kTextCenter)
        x += (rect.Width() - metrics.horizontalAdvance(line)) / 2;
    int y = rect.top;
    if (format & kTextVCenter)
        y += (rect.Height() - metrics.height()) / 2;
    painter.drawText(QPoint(x, y + metrics.ascent()), line);
}

// Lines advance by the font's height, as GDI's do. Only lines that fit whole are shown,
// the first one always (clipped if need be); when text is left over, the last line shown
// ends in an ellipsis. A partly shown line would show only the tops of its letters.
void DrawWrapped(QPainter &painter, const PixelRect &rect, const QString &text, unsigned format) {
    const QFontMetrics metrics = painter.fontMetrics();
    const int lineHeight = std::max(metrics.height(), 1);
    const int fitting = std::max(rect.Height() / lineHeight, 1);
    const QString wrapped = WithLineSeparators(text);
    QTextLayout layout(wrapped, painter.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (int i = 0; i < fitting; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.Width());
        line.setPosition(QPointF(0, i * lineHeight));
    }
    layout.endLayout();

    const int count = layout.lineCount();
    for (int i = 0; i < count; ++i) {
        const QTextLine line = layout.lineAt(i);
        const bool textLeftOver =
            i == count - 1 && line.textStart() + line.textLength() < wrapped.size();
        const bool tooWide = line.naturalTextWidth() > rect.Width();
        if ((format & kTextEndEllipsis) && (textLeftOver || tooWide)) {
            QString rest = textLeftOver ? wrapped.mid(line.textStart())
                                        : wrapped.mid(line.textStart(), line.textLength());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            const QString elided = metrics.elidedText(rest.trimmed(), Qt::ElideRight, rect.Width());
            painter.drawText(QPoint(rect.left, rect.top + i * lineHeight + metrics.ascent()),
                             elided);
        } else {
            line.draw(&painter, QPointF(rect.left, rect.top));
        }
    }
}

} // namespace

void FillSolidRect(QPainter &painter, const PixelRect &rect, const QColor &color) {
    if (rect.IsEmpty())
        return;
    painter.fillRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()), color);
}

void DrawRoundRect(QPainter &painter, const PixelRect &rect, int ellipseWidth, int ellipseHeight,
                   int penWidth, const QColor &penColor, const QColor &brushColor) {
    if (rect.IsEmpty())
        return;
    const int half = std::max(penWidth, 1) / 2;
    // The pen covers the shape grown by half its width; the brush shows inside the
    // one-pixel outline of the shape shrunk by the same amount.
    const RoundShape outer(Inflate(rect, half), ellipseWidth + 2 * half, ellipseHeight + 2 * half);
    const RoundShape inner(Inflate(rect, -half), ellipseWidth - 2 * half, ellipseHeight - 2 * half);
    auto interior = [&inner](int y) {
        const Span row = inner.Row(y);
        return Intersect(Intersect({row.first + 1, row.last - 1}, inner.Row(y - 1)),
                         inner.Row(y + 1));
    };

    // Rows with equal spans are drawn as one block: a card is a handful of fills.
    const int top = rect.top - half;
    const int bottom = rect.bottom + half;
    int runTop = top;
    Span runPen = outer.Row(top);
    Span runBrush = interior(top);
    for (int y = top + 1; y <= bottom; ++y) {
        const Span pen = y < bottom ? outer.Row(y) : Span{};
        const Span brush = y < bottom ? interior(y) : Span{};
        if (y < bottom && pen == runPen && brush == runBrush)
            continue;
        FillSpanRows(painter, runPen, runTop, y, penColor);
        FillSpanRows(painter, runBrush, runTop, y, brushColor);
        runTop = y;
        runPen = pen;
        runBrush = brush;
    }
}

void DrawTwoPixelLine(QPainter &painter, int x0, int y0, int x1, int y1, const QColor &color) {
    if (x0 != x1 && y0 != y1) {
        // Not used for slanted lines; draw them plainly rather than not at all.
        painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(x0, y0, x1, y1);
        return;
    }
    const int left = std::min(x0, x1) - 1;
    const int right = std::max(x0, x1) + 1;
    const int top = std::min(y0, y1) - 1;
    const int bottom = std::max(y0, y1) + 1;
    painter.fillRect(QRect(left, top, right - left, bottom - top), color);
}

void DrawTextInRect(QPainter &painter, const PixelRect &rect, const QString &text,
                    unsigned format) {
    if (rect.IsEmpty() || text.isEmpty())
        return;
    painter.save();
    painter.setClipRect(QRect(rect.left, rect.top, rect.Width(), rect.Height()));
    if ((format & kTextWordBreak) && !(format & kTextSingleLine))
        DrawWrapped(painter, rect, text, format);
    else
        DrawSingleLine(painter, rect, text, format);
    painter.restore();
}

} // namespace vendrel
