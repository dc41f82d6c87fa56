// Dialog templates are laid out in dialog units of their font; this converts them to
// pixels the way the Windows dialog manager does: a horizontal unit is a quarter of the
// font's average character width, a vertical unit an eighth of its height.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace vendrel {

// The 9 point dialog font of every template ("MS UI Gothic" with its fallbacks).
QFont DialogFont();

class DialogUnits {
public:
    explicit DialogUnits(const QFont &font = DialogFont());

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
