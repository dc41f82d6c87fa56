// Painting, checked on the rendered pixels of a real canvas widget.
#include "canvas_test_support.h"

#include "canvas/card_style.h"
#include "plan/sample_plan.h"

#include <QFontInfo>

namespace vendrel {
namespace {

const QColor kBackground(244, 245, 247);
const QColor kConnector(156, 164, 178);
const QColor kBorder(205, 210, 218);
const QColor kSelected(47, 96, 197);
const QColor kHottest(255, 207, 183);
const QColor kColdest(236, 247, 255);

// A point inside a card that no text or border reaches, in window pixels at scale 1.
QPoint FillPoint(const CardRect &r) {
    return {r.left + 6, (r.top + r.bottom) / 2};
}

// The sample at its natural size: scale 1, nothing scrolled, root selected.
struct SampleCanvas {
    CPlanCanvasCtrl canvas;
    SampleCanvas() {
        canvas.resize(560, 1330);
        canvas.SetPlan(ParseOrFail(SamplePlanText));
    }
    const CardRect &Card(int i) const { return canvas.Plan().nodes[i].cardRect; }
};

TEST(CanvasPaint, EmptyStateShowsTheHintCentredOnTheBackground) {
    CPlanCanvasCtrl canvas;
    canvas.resize(900, 200);
    const QImage image = Render(canvas);
    EXPECT_EQ(PixelAt(image, 0, 0), kBackground);
    EXPECT_EQ(PixelAt(image, 899, 199), kBackground);

    QRect ink;
    bool textColourSeen = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = PixelAt(image, x, y);
            if (c == kBackground)
                continue;
            ink |= QRect(x, y, 1, 1);
            textColourSeen |= c == QColor(96, 104, 120);
        }
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(textColourSeen);
    // One line, its advance centred across and its height centred down the window.
    const QFontMetrics metrics(CanvasTestAccess::TitleFont(canvas));
    const int left = (900 - metrics.horizontalAdvance(QString::fromUtf16(kEmptyStateText))) / 2;
    const int top = (200 - metrics.height()) / 2;
    EXPECT_GT(left, 100); // the whole sentence, not elided
    EXPECT_GE(ink.left(), left);
    EXPECT_LE(ink.left(), left + 3);
    EXPECT_GE(ink.top(), top);
    EXPECT_LT(ink.bottom(), top + metrics.height());
    EXPECT_GT(ink.right(), 900 - left - 20);
    EXPECT_EQ(CanvasTestAccess::TitleFont(canvas).pixelSize(), 18);
    EXPECT_EQ(CanvasTestAccess::TitleFont(canvas).weight(), 600);
}

TEST(CanvasPaint, SampleCardFillsFollowTheHeatOfEachNode) {
    SampleCanvas sample;
    const QImage image = Render(sample.canvas);
    struct Case {
        int node;
        QColor fill;
    };
    const Case cases[] = {
        {0, QColor(255, 207, 183)}, // Limit, 160.025 ms: the hottest
        {1, QColor(254, 207, 183)}, // Sort, 160.020 ms: each channel truncated
        {7, QColor(251, 213, 195)}, // Parallel Seq Scan, 133.208 ms
        {8, QColor(236, 246, 254)}, // Hash, 0.439 ms
    };
    for (const Case &c : cases) {
        const QPoint at = FillPoint(sample.Card(c.node));
        EXPECT_EQ(PixelAt(image, at.x(), at.y()), c.fill) << "node " << c.node;
    }
    EXPECT_EQ(PixelAt(image, 5, 5), kBackground);
    EXPECT_EQ(PixelAt(image, 100, 1170), kBackground); // under Parallel Seq Scan
}

// Plans without measured times are coloured by cost; a node that never ran falls back
// to its cost, weighed against the plan's largest value even when that is a time.
TEST(CanvasPaint, HeatFallsBackToCost) {
    struct Case {
        const char16_t *text;
        std::vector<QColor> fills;
    };
    const Case cases[] = {
        {u"Root  (cost=0.00..100.00 rows=1 width=4)\n"
         u"  ->  Half  (cost=0.00..50.00 rows=1 width=4)\n"
         u"  ->  Zero  (cost=0.00..0.00 rows=1 width=4)\n",
         {kHottest, QColor(245, 227, 219), kColdest}},
        {u"Root  (cost=0.00..10.00 rows=1 width=4) (actual time=0.100..8.000 rows=1 loops=1)\n"
         u"  ->  Never  (cost=0.00..4.00 rows=1 width=4) (never executed)\n",
         {kHottest, QColor(245, 227, 219)}},
        {u"Root  (cost=0.00..0.00 rows=1 width=4)\n"
         u"  ->  Child  (cost=0.00..0.00 rows=1 width=4)\n",
         {kColdest, kColdest}},
    };
    for (const Case &c : cases) {
        CPlanCanvasCtrl canvas;
        canvas.resize(1000, 600);
        canvas.SetPlan(ParseOrFail(c.text));
        canvas.SetSelectedIndex(-1);
        const QImage image = Render(canvas);
        ASSERT_EQ(canvas.Plan().nodes.size(), c.fills.size());
        for (size_t i = 0; i < c.fills.size(); ++i) {
            const QPoint at = FillPoint(canvas.Plan().nodes[i].cardRect);
            EXPECT_EQ(PixelAt(image, at.x(), at.y()), c.fills[i]) << "node " << i;
        }
    }
}

// Edges land where GDI puts them: a 1-pixel border on the outermost pixels of the card,
// a 3-pixel border one pixel outside and inside them.
TEST(CanvasPaint, CardBordersAreExactToThePixel) {
    SampleCanvas sample;
    const QImage image = Render(sample.canvas);
    struct Case {
        int x;
        int y;
        QColor colour;
    };
    // Limit (152, 24, 382, 116) is selected; Sort (152, 170, 382, 262) is not.
    const Case cases[] = {
        {150, 70, kBackground},
        {151, 70, kSelected},
        {152, 70, kSelected},
        {153, 70, kSelected},
        {154, 70, kHottest},
        {379, 70, kHottest},
        {380, 70, kSelected},
        {381, 70, kSelected},
        {382, 70, kSelected},
        {383, 70, kBackground},
        {200, 22, kBackground},
        {200, 23, kSelected},
        {200, 25, kSelected},
        {200, 26, kHottest},
        {200, 113, kHottest},
        {200, 114, kSelected},
        {200, 116, kSelected},
        {200, 117, kBackground},

        {151, 216, kBackground},
        {152, 216, kBorder},
        {153, 216, QColor(254, 207, 183)},
        {380, 216, QColor(254, 207, 183)},
        {381, 216, kBorder},
        {382, 216, kBackground},
        {200, 169, kBackground},
        {200, 170, kBorder},
        {200, 171, QColor(254, 207, 183)},
        {200, 260, QColor(254, 207, 183)},
        {200, 261, kBorder},
        {200, 262, kBackground},

        // Rounded corners: the corner pixels themselves stay background.
        {152, 170, kBackground},
        {381, 170, kBackground},
        {152, 261, kBackground},
        {381, 261, kBackground},
        {151, 23, kBackground},
        {382, 23, kBackground},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PixelAt(image, c.x, c.y), c.colour) << c.x << ", " << c.y;
}

TEST(CanvasPaint, CardOutlineIsSymmetric) {
    SampleCanvas sample;
    const QImage image = Render(sample.canvas);
    // The border colours of the Sort card, mirrored left to right and top to bottom.
    const CardRect r = sample.Card(1);
    for (int y = r.top; y < r.bottom; ++y)
        for (int dx = 0; dx < 8; ++dx) {
            const bool left = PixelAt(image, r.left + dx, y) == kBorder;
            const bool right = PixelAt(image, r.right - 1 - dx, y) == kBorder;
            const bool mirrored = PixelAt(image, r.left + dx, r.top + r.bottom - 1 - y) == kBorder;
            ASSERT_EQ(left, right) << dx << ", " << y;
            ASSERT_EQ(left, mirrored) << dx << ", " << y;
        }
}

// The three-leaf plan at scale 1: the root (280, 24, 510, 116) over three children at
// y 170 centred on x 139, 395 and 651. Elbows bend 27 pixels below the parent.
TEST(CanvasPaint, ConnectorsAreTwoPixelElbows) {
    CPlanCanvasCtrl canvas;
    canvas.resize(820, 320);
    canvas.SetPlan(PlanFromOutline(u"Append\n  A\n  B\n  C\n"));
    ASSERT_DOUBLE_EQ(canvas.Scale(), 1.0);
    const QImage image = Render(canvas);
    struct Case {
        int x;
        int y;
        QColor colour;
    };
    const Case cases[] = {
        // down from the parent's centre
        {393, 130, kBackground},
        {394, 130, kConnector},
        {395, 130, kConnector},
        {396, 130, kBackground},
        {394, 117, kConnector},
        // the crossbar on rows 142 and 143, from the first child's centre to the last's
        {300, 141, kBackground},
        {300, 142, kConnector},
        {300, 143, kConnector},
        {300, 144, kBackground},
        {137, 142, kBackground},
        {138, 142, kConnector},
        {651, 143, kConnector},
        {652, 143, kBackground},
        // down into each child
        {137, 160, kBackground},
        {138, 160, kConnector},
        {139, 160, kConnector},
        {140, 160, kBackground},
        {138, 169, kConnector},
        {394, 160, kConnector},
        {395, 169, kConnector},
        {650, 160, kConnector},
        {651, 160, kConnector},
        {652, 160, kBackground},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PixelAt(image, c.x, c.y), c.colour) << c.x << ", " << c.y;
}

// Pen widths and the corner do not scale; fonts stop at 10 and 9 pixels.
TEST(CanvasPaint, AtTheSmallestScalePensKeepTheirWidths) {
    CPlanCanvasCtrl canvas;
    canvas.resize(200, 400);
    canvas.SetPlan(PlanFromOutline(u"Append\n  A\n  B\n  C\n"));
    ASSERT_DOUBLE_EQ(canvas.Scale(), 0.25);
    const QImage image = Render(canvas);
    // Root card maps to (70, 6, 127, 29); the elbow runs down at x 98 and across at y 35.
    struct Case {
        int x;
        int y;
        QColor colour;
    };
    const Case cases[] = {
        {68, 17, kBackground}, {69, 17, kSelected},  {71, 17, kSelected},  {72, 17, kHottest},
        {124, 17, kHottest},   {125, 17, kSelected}, {127, 17, kSelected}, {128, 17, kBackground},
        {96, 32, kBackground}, {97, 32, kConnector}, {98, 32, kConnector}, {99, 32, kBackground},
        {50, 33, kBackground}, {50, 34, kConnector}, {50, 35, kConnector}, {50, 36, kBackground},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PixelAt(image, c.x, c.y), c.colour) << c.x << ", " << c.y;
    EXPECT_EQ(CanvasTestAccess::TitleFont(canvas).pixelSize(), 10);
    EXPECT_EQ(CanvasTestAccess::BodyFont(canvas).pixelSize(), 9);
}

TEST(CanvasPaint, FontsFollowTheScale) {
    struct Case {
        double scale;
        int title;
        int body;
    };
    const Case cases[] = {
        {1.0, 18, 15}, {0.7392, 13, 11}, {0.6, 10, 9}, {0.5, 10, 9}, {0.25, 10, 9}};
    CPlanCanvasCtrl canvas;
    ShowCanvas(canvas, 400, 300);
    canvas.SetPlan(ParseOrFail(SamplePlanText));
    for (const Case &c : cases) {
        CanvasTestAccess::SetScale(canvas, c.scale);
        Render(canvas);
        const QFont &title = CanvasTestAccess::TitleFont(canvas);
        const QFont &body = CanvasTestAccess::BodyFont(canvas);
        EXPECT_EQ(title.pixelSize(), c.title) << c.scale;
        EXPECT_EQ(body.pixelSize(), c.body) << c.scale;
        EXPECT_EQ(title.weight(), 600);
        EXPECT_EQ(body.weight(), 400);
        EXPECT_FALSE(title.italic() || title.underline() || title.strikeOut());
        EXPECT_EQ(QFontInfo(title).pixelSize(), c.title) << c.scale;
    }
}

// Each text stays inside its rectangle: heading (12, 10)-(218, 32), body (12, 34)-(218,
// 62), metrics (12, 66)-(218, 84) relative to the card at scale 1; the rest is fill.
TEST(CanvasPaint, CardTextsStayInTheirRectangles) {
    SampleCanvas sample;
    sample.canvas.SetSelectedIndex(-1);
    const QImage image = Render(sample.canvas);
    for (size_t i = 0; i < sample.canvas.Plan().nodes.size(); ++i) {
        const CardRect &r = sample.Card(static_cast<int>(i));
        const QColor fill = PixelAt(image, r.left + 6, r.top + 46);
        const QRect heading(r.left + 12, r.top + 10, 206, 22);
        const QRect body(r.left + 12, r.top + 34, 206, 28);
        const QRect metrics(r.left + 12, r.top + 66, 206, 18);
        int inkHeading = 0, inkBody = 0, inkMetrics = 0;
        for (int y = r.top + 4; y < r.bottom - 4; ++y)
            for (int x = r.left + 4; x < r.right - 4; ++x) {
                const bool ink = PixelAt(image, x, y) != fill;
                if (heading.contains(x, y))
                    inkHeading += ink;
                else if (body.contains(x, y))
                    inkBody += ink;
                else if (metrics.contains(x, y))
                    inkMetrics += ink;
                else
                    ASSERT_FALSE(ink) << "node " << i << " at " << x << ", " << y;
            }
        EXPECT_GT(inkHeading, 50) << i;
        EXPECT_GT(inkBody, 50) << i;
        EXPECT_GT(inkMetrics, 50) << i;
    }
}

TEST(CanvasPaint, TextsHaveTheirColours) {
    SampleCanvas sample;
    const QImage image = Render(sample.canvas);
    const CardRect &r = sample.Card(1); // Sort
    auto seen = [&](const QRect &area, const QColor &colour) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (PixelAt(image, x, y) == colour)
                    return true;
        return false;
    };
    EXPECT_TRUE(seen(QRect(r.left + 12, r.top + 10, 206, 22), QColor(44, 48, 56)));
    EXPECT_TRUE(seen(QRect(r.left + 12, r.top + 34, 206, 28), QColor(78, 84, 98)));
    EXPECT_TRUE(seen(QRect(r.left + 12, r.top + 66, 206, 18), QColor(59, 98, 152)));
}

TEST(CanvasPaint, HighlightFollowsTheSelection) {
    SampleCanvas sample;
    sample.canvas.SetSelectedIndex(8); // Hash (280, 1046, 510, 1138)
    const QImage image = Render(sample.canvas);
    EXPECT_EQ(PixelAt(image, 279, 1090), kSelected);
    EXPECT_EQ(PixelAt(image, 153, 70), kHottest); // Limit no longer highlighted
    EXPECT_EQ(PixelAt(image, 152, 70), kBorder);
}

TEST(CanvasPaint, ScrollingMovesThePicture) {
    SampleCanvas sample;
    // Shown, so that it has handled its resize: a resize holds the offsets within the
    // content, and these run past it.
    sample.canvas.show();
    const QImage whole = Render(sample.canvas);
    CanvasTestAccess::SetScrollUnclamped(sample.canvas, 100, 900);
    const QImage scrolled = Render(sample.canvas);
    for (int y = 0; y < 400; y += 7)
        for (int x = 0; x < 430; x += 5)
            ASSERT_EQ(PixelAt(scrolled, x, y), PixelAt(whole, x + 100, y + 900)) << x << ", " << y;
}

// A plan line can be megabytes long; its card shows it cut with an ellipsis like any
// other text too long for the card.
TEST(CanvasPaint, HugeTextsAreCutLikeLongOnes) {
    auto planWithTexts = [](size_t length) {
        std::u16string word = u"relation_name ";
        std::u16string name;
        while (name.size() < length)
            name += word;
        return ParseOrFail(u"Seq Scan on " + name +
                           u"  (cost=0.00..1.00 rows=1 width=4)\n  Filter: " + name + u"\n");
    };
    CPlanCanvasCtrl canvas;
    canvas.resize(400, 200);
    canvas.SetPlan(planWithTexts(300)); // longer than a card shows, short of any cut
    const QImage moderate = Render(canvas);
    canvas.SetPlan(planWithTexts(1u << 20));
    EXPECT_EQ(Render(canvas), moderate);
}

} // namespace
} // namespace vendrel
