// The card tree as a picture: the canvas's own paint, aimed at an image of the whole
// content instead of the window.
#include "CPlanCanvasCtrl.h"

#include <QPainter>

namespace vendrel {

QImage CPlanCanvasCtrl::RenderPicture(double scale) {
    const int width = static_cast<int>(m_contentWidth * scale);
    const int height = static_cast<int>(m_contentHeight * scale);
    if (width <= 0 || height <= 0)
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return image;

    // The paint reads the view state from the canvas: lend it the picture's (no scroll,
    // the picture's scale), then give the view its own back.
    const double viewScale = m_scale;
    const int32_t viewScrollX = m_scrollX;
    const int32_t viewScrollY = m_scrollY;
    const QFont viewTitleFont = m_titleFont;
    const QFont viewBodyFont = m_bodyFont;
    m_scale = scale;
    m_scrollX = 0;
    m_scrollY = 0;
    {
        QPainter painter(&image);
        Paint(painter, width, height);
    }
    m_scale = viewScale;
    m_scrollX = viewScrollX;
    m_scrollY = viewScrollY;
    m_titleFont = viewTitleFont;
    m_bodyFont = viewBodyFont;
    return image;
}

} // namespace vendrel
