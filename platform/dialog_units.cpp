#include "dialog_units.h"

#include "fonts.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace vendrel {

namespace {

// The character height of the template font at 96 dpi.
constexpr int kTemplateFontPixels = 12;

qreal LogicalDpi() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

// MulDiv: a * b / c rounded half away from zero, as the dialog manager computes.
int MulDiv(int a, int b, int c) {
    const long long p = static_cast<long long>(a) * b;
    const long long r = (p >= 0 ? p + c / 2 : p - c / 2) / c;
    return static_cast<int>(r);
}

int PixelSizeOf(const QFont &font) {
    if (font.pixelSize() > 0)
        return font.pixelSize();
    if (font.pointSizeF() > 0)
        return static_cast<int>(std::lround(font.pointSizeF() * LogicalDpi() / 72.0));
    return kTemplateFontPixels;
}

} // namespace

QFont DialogFont() {
    // 9 points at the screen's logical DPI (96 gives 12 pixels).
    const int pixels = static_cast<int>(std::lround(9.0 * LogicalDpi() / 72.0));
    return CreatePlatformFont(QStringLiteral("MS UI Gothic"), pixels, 400);
}

DialogUnits::DialogUnits(const QFont &templateFont) {
    const int pixels = PixelSizeOf(templateFont);
    m_baseY = std::max(pixels, 1);
    m_baseX = std::max((pixels + 1) / 2, 1);
}

int DialogUnits::X(int units) const {
    return MulDiv(units, m_baseX, 4);
}

int DialogUnits::Y(int units) const {
    return MulDiv(units, m_baseY, 8);
}

QRect DialogUnits::Rect(int x, int y, int width, int height) const {
    return QRect(X(x), Y(y), X(width), Y(height));
}

QSize DialogUnits::Size(int width, int height) const {
    return QSize(X(width), Y(height));
}

} // namespace vendrel
