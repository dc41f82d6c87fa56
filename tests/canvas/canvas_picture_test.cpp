// The canvas as a picture: the same pixels as its paint at scale 1.0 with no scroll, the
// view left as it was, and the outline of find matches.
#include "canvas/CPlanCanvasCtrl.h"

#include "canvas/card_style.h"
#include "canvas_test_support.h"
#include "plan/sample_plan.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>
#include <QSvgRenderer>

#include <gtest/gtest.h>

using namespace vendrel;

namespace {

// A canvas big enough for the sample at scale 1.0: its content plus the fit's 16 pixels.
void ShowSampleAtFullSize(CPlanCanvasCtrl &canvas) {
    canvas.SetPlan(ParseOrFail(SamplePlanText));
    ShowCanvas(canvas, 534 + 16, 1308 + 16);
    ASSERT_EQ(canvas.Scale(), 1.0);
}

int CountColour(const QImage &image, const QRect &area, const QColor &colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixel(x, y) == colour.rgb();
    return count;
}

const QColor kFindColour(232, 118, 0);

TEST(CanvasPicture, EqualsTheScaleOnePaintPixelForPixel) {
    CPlanCanvasCtrl canvas;
    ShowSampleAtFullSize(canvas);
    canvas.SetSelectedIndex(6); // the selection border is part of the picture
    const QImage shown = Render(canvas).copy(0, 0, 534, 1308);
    const QImage picture = canvas.RenderPicture(1.0);
    ASSERT_EQ(picture.size(), QSize(534, 1308));
    EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), shown);
}

TEST(CanvasPicture, IgnoresTheViewsScaleAndScrollAndLeavesThemAsTheyWere) {
    CPlanCanvasCtrl reference;
    ShowSampleAtFullSize(reference);
    const QImage expected = reference.RenderPicture(1.0);

    CPlanCanvasCtrl canvas;
    canvas.SetPlan(ParseOrFail(SamplePlanText));
    ShowCanvas(canvas, 300, 200);
    CanvasTestAccess::SetScrollUnclamped(canvas, 40, 300);
    const double scale = canvas.Scale();
    const QImage viewBefore = Render(canvas);
    EXPECT_EQ(canvas.RenderPicture(1.0), expected);
    EXPECT_EQ(canvas.Scale(), scale);
    EXPECT_EQ(canvas.ScrollX(), 40);
    EXPECT_EQ(canvas.ScrollY(), 300);
    EXPECT_EQ(Render(canvas), viewBefore);
}

TEST(CanvasPicture, AtASmallerScaleTheSizeShrinksWithIt) {
    CPlanCanvasCtrl canvas;
    ShowSampleAtFullSize(canvas);
    EXPECT_EQ(canvas.RenderPicture(0.5).size(), QSize(267, 654));
    EXPECT_EQ(canvas.RenderPicture(0.25).size(), QSize(133, 327));
}

TEST(CanvasPicture, NothingForAnEmptyCanvas) {
    CPlanCanvasCtrl canvas;
    ShowCanvas(canvas, 300, 200);
    EXPECT_TRUE(canvas.RenderPicture(1.0).isNull());
}

// A vector picture is painted by the same routine on an SVG writer. Rendered back, it has
// the image's pixels everywhere but where the cards' texts are, which a viewer draws with
// its own fonts.
TEST(CanvasPicture, AVectorPictureIsTheSamePaint) {
    CPlanCanvasCtrl canvas;
    ShowSampleAtFullSize(canvas);
    canvas.SetSelectedIndex(6);
    const QSize size = canvas.PictureSize(1.0);
    ASSERT_EQ(size, QSize(534, 1308));
    QBuffer svg;
    svg.open(QIODevice::WriteOnly);
    {
        QSvgGenerator generator;
        generator.setOutputDevice(&svg);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        QPainter painter(&generator);
        canvas.PaintPicture(painter, 1.0);
    }
    QSvgRenderer renderer(svg.data());
    ASSERT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.viewBox(), QRect(QPoint(0, 0), size));
    QImage rendered(size, QImage::Format_RGB32);
    rendered.fill(Qt::black);
    {
        QPainter painter(&rendered);
        renderer.render(&painter, QRectF(QPointF(0, 0), size));
    }

    const QImage image = canvas.RenderPicture(1.0);
    QImage differences(size, QImage::Format_Mono);
    differences.fill(0);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            differences.setPixel(x, y, rendered.pixel(x, y) != image.pixel(x, y));
    // The three texts of a card, from the heading's top to the card's inner edge below the
    // estimate line, whose descenders the image clips at its rectangle.
    for (const PlanNode &node : canvas.Plan().nodes) {
        const CardRect &r = node.cardRect;
        for (int y = r.top + 10; y < r.bottom - 1; ++y)
            for (int x = r.left + 12; x < r.right - 12; ++x)
                differences.setPixel(x, y, 0);
    }
    int outside = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (differences.pixelIndex(x, y) && outside++ == 0)
                first = QPoint(x, y);
    EXPECT_EQ(outside, 0) << "first at " << first.x() << ", " << first.y();
}

TEST(CanvasFindOutline, RingsTheMatchedCardsOnlyAndGoesWhenCleared) {
    CPlanCanvasCtrl canvas;
    ShowSampleAtFullSize(canvas);
    const QImage plain = Render(canvas);
    // The find colour is no heat colour and no border colour.
    EXPECT_EQ(CountColour(plain, plain.rect(), kFindColour), 0);

    canvas.SetFindMatches({0, 7}); // the selected root and "Parallel Seq Scan"
    const QImage marked = Render(canvas);
    const auto around = [&](NodeIndex index) {
        const CardRect &r = canvas.Plan().nodes[static_cast<size_t>(index)].cardRect;
        return QRect(QPoint(r.left - 6, r.top - 6), QPoint(r.right + 5, r.bottom + 5));
    };
    EXPECT_GT(CountColour(marked, around(0), kFindColour), 400);
    EXPECT_GT(CountColour(marked, around(7), kFindColour), 400);
    EXPECT_EQ(CountColour(marked, around(8), kFindColour), 0);
    // All of it lies within 4 pixels of the matched cards.
    EXPECT_EQ(CountColour(marked, around(0), kFindColour) +
                  CountColour(marked, around(7), kFindColour),
              CountColour(marked, marked.rect(), kFindColour));
    // The selected root keeps its blue border inside the ring.
    const CardRect &root = canvas.Plan().nodes[0].cardRect;
    EXPECT_EQ(PixelAt(marked, (root.left + root.right) / 2, root.top), kSelectedBorderColor);
    // Outside the rings nothing changed.
    QImage withoutRings = marked;
    for (int y = 0; y < marked.height(); ++y)
        for (int x = 0; x < marked.width(); ++x)
            if (marked.pixel(x, y) == kFindColour.rgb())
                withoutRings.setPixel(x, y, plain.pixel(x, y));
    EXPECT_EQ(withoutRings, plain);

    canvas.SetFindMatches({});
    EXPECT_EQ(Render(canvas), plain);
}

TEST(CanvasFindOutline, ShowsInThePictureWhileSet) {
    CPlanCanvasCtrl canvas;
    ShowSampleAtFullSize(canvas);
    canvas.SetFindMatches({9});
    EXPECT_EQ(canvas.RenderPicture(1.0), Render(canvas).copy(0, 0, 534, 1308));
    EXPECT_GT(CountColour(canvas.RenderPicture(1.0), QRect(0, 0, 534, 1308), kFindColour), 0);
}

} // namespace
