// The canvas's own scroll ranges: a page is the client area in content units, offsets are
// held within 0..content - page by every setter and by every refit.
#include "canvas_test_support.h"

#include "plan/sample_plan.h"

namespace vendrel {
namespace {

// The sample's 534 x 1308 content in a parent window, the canvas sized as given.
struct ScrollFixture {
    RecordingParent parent;
    CPlanCanvasCtrl *canvas = new CPlanCanvasCtrl(&parent);

    explicit ScrollFixture(QSize size) {
        parent.resize(2000, 2000);
        canvas->resize(size);
        parent.show();
        canvas->SetPlan(ParseOrFail(SamplePlanText));
    }
};

TEST(CanvasScroll, RangesArePagesOfTheClientAreaInContentUnits) {
    struct Case {
        QSize size;
        bool bordered;
        double scale;
        ScrollRange x, y;
    };
    const Case cases[] = {
        // min(284 / 534, 84 / 1308) is below the floor: scale 0.25, pages of 4 x the pixels.
        {{300, 100}, false, 0.25, {534, 1200, 0}, {1308, 400, 908}},
        // A frame takes a pixel on each side from the client area.
        {{302, 102}, true, 0.25, {534, 1200, 0}, {1308, 400, 908}},
        // min(584 / 534, 384 / 1308): pages truncated to whole units.
        {{600, 400}, false, 384.0 / 1308, {534, 2043, 0}, {1308, 1362, 0}},
        // Room for everything at scale 1: nothing to scroll.
        {{600, 1400}, false, 1.0, {534, 600, 0}, {1308, 1400, 0}},
        // The fit would need more than the floor allows: pages of 4 x the pixels.
        {{100, 200}, false, 0.25, {534, 400, 134}, {1308, 800, 508}},
    };
    for (const Case &c : cases) {
        ScrollFixture f(c.size);
        f.canvas->SetBordered(c.bordered);
        const std::string where =
            std::to_string(c.size.width()) + " x " + std::to_string(c.size.height());
        ASSERT_DOUBLE_EQ(f.canvas->Scale(), c.scale) << where;
        for (const auto &[range, expected] :
             {std::pair(f.canvas->ScrollRangeX(), c.x), std::pair(f.canvas->ScrollRangeY(), c.y)}) {
            EXPECT_EQ(range.content, expected.content) << where;
            EXPECT_EQ(range.page, expected.page) << where;
            EXPECT_EQ(range.maxOffset, expected.maxOffset) << where;
        }
    }
}

TEST(CanvasScroll, SetScrollHoldsEachOffsetWithinItsRange) {
    ScrollFixture f({100, 200}); // offsets 0..134 across, 0..508 down
    struct Case {
        int32_t x, y;
        int32_t expectedX, expectedY;
    };
    const Case cases[] = {
        {50, 300, 50, 300}, {134, 508, 134, 508},           {135, 509, 134, 508},
        {-1, -500, 0, 0},   {INT32_MAX, INT32_MIN, 134, 0}, {0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        f.canvas->SetScroll(c.x, c.y);
        EXPECT_EQ(f.canvas->ScrollX(), c.expectedX) << c.x << ", " << c.y;
        EXPECT_EQ(f.canvas->ScrollY(), c.expectedY) << c.x << ", " << c.y;
    }
}

TEST(CanvasScroll, AResizeThatShowsMorePullsTheOffsetsBack) {
    ScrollFixture f({100, 200});
    f.canvas->SetScroll(134, 508);
    f.canvas->resize(100, 300); // a page of 1200 down: offsets now run to 108
    EXPECT_EQ(f.canvas->ScrollX(), 134);
    EXPECT_EQ(f.canvas->ScrollY(), 108);
    f.canvas->resize(100, 400); // down fits whole at the floor scale
    EXPECT_EQ(f.canvas->ScrollY(), 0);
    f.canvas->resize(600, 1400); // everything fits at scale 1
    EXPECT_EQ(f.canvas->ScrollX(), 0);
    EXPECT_EQ(f.canvas->ScrollRangeX().maxOffset, 0);

    // A smaller window again leaves the offsets where they were, at the top left.
    f.canvas->resize(100, 200);
    EXPECT_EQ(f.canvas->ScrollX(), 0);
    EXPECT_EQ(f.canvas->ScrollY(), 0);
}

TEST(CanvasScroll, WithoutAPlanThereIsNothingToScroll) {
    CPlanCanvasCtrl canvas;
    ShowCanvas(canvas, 300, 200);
    canvas.SetScroll(40, 40);
    EXPECT_EQ(canvas.ScrollX(), 0);
    EXPECT_EQ(canvas.ScrollY(), 0);
    EXPECT_EQ(canvas.ScrollRangeX().content, 0);
    EXPECT_EQ(canvas.ScrollRangeX().page, 300);
    EXPECT_EQ(canvas.ScrollRangeY().maxOffset, 0);
}

} // namespace
} // namespace vendrel
