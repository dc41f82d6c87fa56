#include "dialog_units.h"

#include "fonts.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

namespace vendrel {

QFont DialogFont() {
    // 9 points at the screen's logical DPI (96 gives 12 pixels).
    const qreal dpi = QGuiApplication::primaryScreen()
                          ? QGuiApplication::primaryScreen()->logicalDotsPerInchY()
                          : 96.0;
    const int pixels = qRound(9.0 * dpi / 72.0);
    return CreatePlatformFont(QStringLiteral("MS UI Gothic"), pixels, 400);
}

// MulDiv: a * b / c rounded half away from zero, as the dialog manager computes.
static int MulDiv(int a, int b, int c) {
    const long long p = static_cast<long long>(a) * b;
    const long long r = (p >= 0 ? p + c / 2 : p - c / 2) / c;
    return static_cast<int>(r);
}

DialogUnits::DialogUnits(const QFont &font) {
    const QFontMetrics metrics(font);
    // The average width of the 52 Latin letters, rounded, like GdiGetCharDimensions.
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_baseX = (width / 26 + 1) / 2;
    m_baseY = metrics.height();
    if (m_baseX < 1) m_baseX = 1;
    if (m_baseY < 1) m_baseY = 1;
}

int DialogUnits::X(int units) const { return MulDiv(units, m_baseX, 4); }
int DialogUnits::Y(int units) const { return MulDiv(units, m_baseY, 8); }

QRect DialogUnits::Rect(int x, int y, int width, int height) const {
    return QRect(X(x), Y(y), X(width), Y(height));
}

QSize DialogUnits::Size(int width, int height) const { return QSize(X(width), Y(height)); }

} // namespace vendrel
