// Painting at a device pixel ratio of 2 (a HiDPI screen): every drawn pixel becomes a
// 2 x 2 block of device pixels, with nothing interpolated, and text is drawn at the
// device's resolution.
#include "canvas_test_support.h"

#include "plan/sample_plan.h"

#include <QRegion>

namespace vendrel {
namespace {

struct SampleCanvas {
    CPlanCanvasCtrl canvas;
    SampleCanvas() {
        canvas.resize(560, 1330);
        canvas.SetPlan(ParseOrFail(SamplePlanText));
    }
};

// Where the three texts of a card are drawn (clipped to), at scale 1.
QRegion TextAreas(const CPlanCanvasCtrl &canvas) {
    QRegion text;
    for (const PlanNode &node : canvas.Plan().nodes) {
        const CardRect &r = node.cardRect;
        text += QRect(QPoint(r.left + 12, r.top + 10), QPoint(r.right - 12 - 1, r.bottom - 8 - 1));
    }
    return text;
}

TEST(CanvasPixelRatio, RatioTwoDoublesEveryPixelOutsideTheTexts) {
    SampleCanvas sample;
    const QImage one = CanvasTestAccess::PaintClient(sample.canvas, 1.0);
    const QImage two = CanvasTestAccess::PaintClient(sample.canvas, 2.0);
    ASSERT_EQ(one.size(), QSize(560, 1330));
    ASSERT_EQ(two.size(), QSize(1120, 2660));
    const QRegion text = TextAreas(sample.canvas);
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x) {
            if (text.contains(QPoint(x, y)))
                continue;
            const QRgb want = one.pixel(x, y);
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    ASSERT_EQ(two.pixel(2 * x + dx, 2 * y + dy), want)
                        << "device pixel " << 2 * x + dx << ", " << 2 * y + dy;
        }
}

// A 1-pixel card border is exactly 2 device pixels wide, and along the straight edges
// there is nothing between the background, the border and the fill.
TEST(CanvasPixelRatio, CardBordersAreTwoDevicePixelsWithoutIntermediateColours) {
    SampleCanvas sample;
    const QImage two = CanvasTestAccess::PaintClient(sample.canvas, 2.0);
    const QColor background(244, 245, 247);
    const QColor border(205, 210, 218);
    // The last scan: a leaf, not selected, no connector on its bottom edge.
    const CardRect &r = sample.canvas.Plan().nodes[9].cardRect;
    const QColor fill(236, 246, 254);
    const int midY = 2 * ((r.top + r.bottom) / 2);
    // Across the left edge: background, two border pixels, then fill.
    const QColor expected[] = {background, background, border, border, fill, fill};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(PixelAt(two, 2 * r.left - 2 + i, midY), expected[i]) << i;
    // Along the bottom and left edges, away from the rounded corners.
    const int bottom = 2 * r.bottom - 1; // the last device row of the card
    for (int x = 2 * r.left + 16; x < 2 * r.right - 16; ++x) {
        ASSERT_EQ(PixelAt(two, x, bottom + 1), background) << x;
        ASSERT_EQ(PixelAt(two, x, bottom), border) << x;
        ASSERT_EQ(PixelAt(two, x, bottom - 1), border) << x;
        ASSERT_EQ(PixelAt(two, x, bottom - 2), fill) << x;
    }
    for (int y = 2 * r.top + 16; y < 2 * r.bottom - 16; ++y) {
        ASSERT_EQ(PixelAt(two, 2 * r.left - 1, y), background) << y;
        ASSERT_EQ(PixelAt(two, 2 * r.left, y), border) << y;
        ASSERT_EQ(PixelAt(two, 2 * r.left + 1, y), border) << y;
        ASSERT_EQ(PixelAt(two, 2 * r.left + 2, y), fill) << y;
    }
}

// Text is rasterised for the device, not enlarged from a picture at half the resolution:
// some 2 x 2 block inside a heading is not of one colour.
TEST(CanvasPixelRatio, TextIsDrawnAtDeviceResolution) {
    SampleCanvas sample;
    const QImage two = CanvasTestAccess::PaintClient(sample.canvas, 2.0);
    const CardRect &r = sample.canvas.Plan().nodes[0].cardRect;
    int mixedBlocks = 0;
    for (int y = r.top + 10; y < r.top + 32; ++y)
        for (int x = r.left + 12; x < r.right - 12; ++x) {
            const QRgb c = two.pixel(2 * x, 2 * y);
            if (two.pixel(2 * x + 1, 2 * y) != c || two.pixel(2 * x, 2 * y + 1) != c ||
                two.pixel(2 * x + 1, 2 * y + 1) != c)
                ++mixedBlocks;
        }
    EXPECT_GT(mixedBlocks, 20);
}

} // namespace
} // namespace vendrel
