// The one way in to the canvas's private parts, for tests and benchmarks that must set up
// a view the public setters would not give (a scale the fit would not choose, an offset
// past the content) or look at the layout's and the last paint's workings.
#pragma once

#include "canvas/CPlanCanvasCtrl.h"

#include <QFont>
#include <QImage>

#include <cstdint>
#include <vector>

namespace vendrel {

class CanvasTestAccess {
public:
    // The fonts of the last paint.
    static const QFont &TitleFont(const CPlanCanvasCtrl &canvas) { return canvas.m_titleFont; }
    static const QFont &BodyFont(const CPlanCanvasCtrl &canvas) { return canvas.m_bodyFont; }
    // Turns culling off to compare against a full paint.
    static void SetCulling(CPlanCanvasCtrl &canvas, bool on) { canvas.m_cullHidden = on; }
    // The client area as a paint at the given device pixel ratio draws it.
    static QImage PaintClient(CPlanCanvasCtrl &canvas, qreal ratio) {
        return canvas.PaintClient(ratio).convertToFormat(QImage::Format_RGB32);
    }

    // The view exactly as given, neither refitted nor clamped; the next resize or
    // SetScroll applies the canvas's rules again.
    static void SetScale(CPlanCanvasCtrl &canvas, double scale) { canvas.m_scale = scale; }
    // Where the overview lies (empty while it is not shown).
    static QRect OverviewRect(CPlanCanvasCtrl &canvas) { return canvas.OverviewRect(); }
    // The heat metric's legend: its box (empty without one) and its text.
    static QRect LegendRect(const CPlanCanvasCtrl &canvas) { return canvas.LegendRect(); }
    static QString LegendText(const CPlanCanvasCtrl &canvas) { return canvas.LegendText(); }
    static void SetScrollUnclamped(CPlanCanvasCtrl &canvas, int32_t x, int32_t y) {
        canvas.m_scrollX = x;
        canvas.m_scrollY = y;
    }
    // A content size without a plan, for the scroll bars of an empty canvas; the offsets
    // are held within the new ranges as a new layout would hold them.
    static void SetContentSize(CPlanCanvasCtrl &canvas, int32_t width, int32_t height) {
        canvas.m_contentWidth = width;
        canvas.m_contentHeight = height;
        canvas.ClampScroll();
    }

    static std::vector<int32_t> &SubtreeWidths(CPlanCanvasCtrl &canvas) {
        return canvas.m_subtreeWidths;
    }
};

} // namespace vendrel
