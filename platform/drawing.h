// Drawing with GDI's pixel rules on a QPainter, for pictures that must match to the pixel:
// rectangles exclude their right and bottom edges, shapes are drawn aliased, and the
// outline of a rounded rectangle is rasterised here rather than left to Qt's curve
// flattening, which is not symmetric at small sizes.
#pragma once

#include <QColor>
#include <QString>

class QPainter;

namespace vendrel {

// A rectangle as GDI gives it: right and bottom are one past the last pixel.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
};

// Fills left..right-1 x top..bottom-1.
void FillSolidRect(QPainter &painter, const PixelRect &rect, const QColor &color);

// A rounded rectangle with a solid pen of an odd width and a solid brush, corners cut by
// an ellipse of ellipseWidth x ellipseHeight. The pen runs centred on the outline through
// the outermost pixels: width 1 covers left..right-1, width 3 covers left-1..right.
void DrawRoundRect(QPainter &painter, const PixelRect &rect, int ellipseWidth, int ellipseHeight,
                   int penWidth, const QColor &penColor, const QColor &brushColor);

// A horizontal or vertical line with a solid pen 2 pixels wide and round ends: the band
// of pixels x-1..x (or y-1..y) around the line, one pixel longer at each end.
void DrawTwoPixelLine(QPainter &painter, int x0, int y0, int x1, int y1, const QColor &color);

// Formats for DrawTextInRect; text is left- and top-aligned unless centred.
enum TextFormat : unsigned {
    kTextSingleLine = 1u << 0,  // one line; line breaks do not break
    kTextEndEllipsis = 1u << 1, // a line too wide for the rectangle ends in an ellipsis
    kTextWordBreak = 1u << 2,   // wraps at word boundaries and at line breaks
    kTextCenter = 1u << 3,      // centred horizontally
    kTextVCenter = 1u << 4,     // centred vertically (single line only)
};

// Text in the painter's font and pen colour, clipped to the rectangle, with a
// transparent background.
void DrawTextInRect(QPainter &painter, const PixelRect &rect, const QString &text, unsigned format);

} // namespace vendrel
