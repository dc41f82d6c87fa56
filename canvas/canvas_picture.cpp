// The card tree as a picture: the canvas's own paint, aimed at the whole content instead
// of the window.
#include "CPlanCanvasCtrl.h"

#include <QPainter>

namespace vendrel {

QSize CPlanCanvasCtrl::PictureSize(double scale) const {
    return QSize(static_cast<int>(m_contentWidth * scale),
                 static_cast<int>(m_contentHeight * scale));
}

QImage CPlanCanvasCtrl::RenderPicture(double scale) {
    const QSize size = PictureSize(scale);
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    PaintPicture(painter, scale);
    return image;
}

void CPlanCanvasCtrl::PaintPicture(QPainter &painter, double scale) {
    const QSize size = PictureSize(scale);
    if (size.isEmpty())
        return;
    // The paint reads the view state from the canvas: lend it the picture's (no scroll,
    // the picture's scale), then give the view its own back.
    const double viewScale = m_scale;
    const int32_t viewScrollX = m_scrollX;
    const int32_t viewScrollY = m_scrollY;
    const double viewFracX = m_fracX;
    const double viewFracY = m_fracY;
    const QFont viewTitleFont = m_titleFont;
    const QFont viewBodyFont = m_bodyFont;
    m_scale = scale;
    m_scrollX = 0;
    m_scrollY = 0;
    m_fracX = 0.0;
    m_fracY = 0.0;
    Paint(painter, size.width(), size.height());
    // A picture in another colouring than the default says which, as the window does.
    if (const QRect legend = LegendRectIn(QRect(QPoint(0, 0), size)); !legend.isEmpty())
        PaintLegend(painter, legend);
    m_scale = viewScale;
    m_scrollX = viewScrollX;
    m_scrollY = viewScrollY;
    m_fracX = viewFracX;
    m_fracY = viewFracY;
    m_titleFont = viewTitleFont;
    m_bodyFont = viewBodyFont;
}

} // namespace vendrel
