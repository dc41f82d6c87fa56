// Dialog templates are laid out in dialog units of their font; this converts them to
// pixels the way the Windows dialog manager does: a horizontal unit is a quarter of the
// font's average character width, a vertical unit an eighth of its height.
//
// The base units come from the template font as the templates were drawn for it (9-point
// "MS UI Gothic", whose character cell at 96 dpi is 6 x 12 pixels), not from whatever
// font draws the text here: a fallback face with other metrics would otherwise stretch
// every dialog.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace vendrel {

// The 9 point dialog font of every template ("MS UI Gothic" with its fallbacks), at the
// screen's logical dpi (12 pixels at 96 dpi).
QFont DialogFont();

class DialogUnits {
public:
    // Base units of the template font at its pixel size: the cell is as wide as half its
    // height, rounded (6 x 12 at 12 pixels). Only the font's size is read.
    explicit DialogUnits(const QFont &templateFont = DialogFont());

    int X(int units) const; // horizontal units to pixels
    int Y(int units) const; // vertical units to pixels
    QRect Rect(int x, int y, int width, int height) const;
    QSize Size(int width, int height) const;

    int BaseX() const { return m_baseX; }
    int BaseY() const { return m_baseY; }

private:
    int m_baseX;
    int m_baseY;
};

} // namespace vendrel
