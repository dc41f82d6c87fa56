// Large and pathological plans: painting only what is visible must give exactly the
// pixels of painting everything, and trees thousands of levels deep must lay out and
// paint without exhausting the stack.
#include "canvas_test_support.h"

#include "bench/plan_generator.h"
#include "plan/plan_assembler.h"
#include "plan/sample_plan.h"

namespace vendrel {
namespace {

// Paints the canvas as it stands, once culled and once drawing every card and connector,
// and requires the two pictures to be identical.
void ExpectCullingInvisible(CPlanCanvasCtrl &canvas, const char *where) {
    const double scale = canvas.Scale();
    CanvasTestAccess::SetCulling(canvas, true);
    const QImage culled = Render(canvas);
    CanvasTestAccess::SetCulling(canvas, false);
    const QImage everything = Render(canvas);
    CanvasTestAccess::SetCulling(canvas, true);
    ASSERT_EQ(canvas.Scale(), scale) << "the paint refitted the scale";
    ASSERT_EQ(culled.size(), everything.size());
    if (culled == everything)
        return;
    for (int y = 0; y < culled.height(); ++y)
        for (int x = 0; x < culled.width(); ++x)
            ASSERT_EQ(culled.pixel(x, y), everything.pixel(x, y))
                << where << ": first difference at " << x << ", " << y << " (scale "
                << canvas.Scale() << ", scroll " << canvas.ScrollX() << ", " << canvas.ScrollY()
                << ")";
}

// A view whose top-left corner is the given content point.
void ScrollTo(CPlanCanvasCtrl &canvas, int32_t x, int32_t y) {
    CanvasTestAccess::SetScrollUnclamped(canvas, x, y);
}

TEST(CanvasLargePlan, CullingChangesNoPixelOfTheSample) {
    CPlanCanvasCtrl canvas;
    ShowCanvas(canvas, 300, 420);
    canvas.SetPlan(ParseOrFail(SamplePlanText));
    for (double scale : {1.0, 0.61, 0.25}) {
        CanvasTestAccess::SetScale(canvas, scale);
        for (int32_t scroll : {0, 37, 150, 1000}) {
            ScrollTo(canvas, scroll / 3, scroll);
            ExpectCullingInvisible(canvas, "sample");
        }
    }
}

// A wide Append with deep chains: views at the edges of cards and connectors, over the
// fan of connectors under the Append, deep in the chains, and with the selected card's
// thick border cut by the window edge.
TEST(CanvasLargePlan, CullingChangesNoPixelOfAWidePlan) {
#if defined(__SANITIZE_ADDRESS__)
    const size_t size = 256u << 10; // each full paint draws every card, slowly here
#else
    const size_t size = 1u << 20;
#endif
    CPlanCanvasCtrl canvas;
    ShowCanvas(canvas, 640, 400);
    canvas.SetPlan(ParseOrFail(GenerateLargePlan(size)));
    const std::vector<PlanNode> &nodes = canvas.Plan().nodes;
    const NodeIndex root = canvas.Plan().rootIndex;
    const NodeIndex append = nodes[nodes[root].childIndices()[0]].childIndices()[0];
    const CardRect appendCard = nodes[append].cardRect;
    const CardRect firstChild = nodes[nodes[append].childIndices().front()].cardRect;
    const CardRect lastChild = nodes[nodes[append].childIndices().back()].cardRect;
    const CardRect deep = nodes[nodes.size() / 2].cardRect;

    struct View {
        const char *where;
        int32_t x;
        int32_t y;
    };
    const View views[] = {
        {"top left", 0, 0},
        {"under the append, left of its card", appendCard.left - 2000, appendCard.bottom - 30},
        {"under the append, right of its card", appendCard.right + 1500, appendCard.bottom + 10},
        {"first child's crossbar end", firstChild.left - 100, firstChild.top - 60},
        {"last child", lastChild.left - 300, lastChild.top - 100},
        {"deep in a chain", deep.left - 250, deep.top - 77},
        {"cut through a card", deep.left + 117, deep.top + 45},
        {"far past the content", canvas.ContentWidth() + 500, canvas.ContentHeight() + 500},
        {"before the content", -700, -300},
    };
    for (double scale : {1.0, 0.25, 0.37, 0.9}) {
        CanvasTestAccess::SetScale(canvas, scale);
        for (const View &view : views) {
            ScrollTo(canvas, view.x, view.y);
            // Select the card at the window's left edge, so its 3-pixel border is cut.
            canvas.SetSelectedIndex(static_cast<NodeIndex>(nodes.size() / 2));
            ExpectCullingInvisible(canvas, view.where);
        }
    }
}

// Cards at every offset against the window edges: a sweep of scroll positions one
// content pixel apart across a card and a gap, at a scale with uneven truncation.
TEST(CanvasLargePlan, CullingChangesNoPixelAtAnyOffset) {
    CPlanCanvasCtrl canvas;
    ShowCanvas(canvas, 257, 181);
    canvas.SetPlan(PlanFromOutline(u"Append\n  A\n    A1\n  B\n    B1\n    B2\n  C\n"));
    canvas.SetSelectedIndex(3);
    for (double scale : {1.0, 0.3}) {
        CanvasTestAccess::SetScale(canvas, scale);
        for (int32_t offset = 200; offset < 560; offset += 7) {
            ScrollTo(canvas, offset, offset / 2);
            ExpectCullingInvisible(canvas, "sweep");
        }
    }
}

// One node per level, built directly: deep enough that a recursive walk would overflow
// the stack of any build, and cheap to build even under a sanitizer.
ParsedPlan ChainPlan(int levels) {
    PlanAssembler assembler;
    for (int i = 0; i < levels; ++i)
        assembler.AddNode(u"Nested Loop", i - 1).costTotal = levels - i;
    return assembler.Finish();
}

TEST(CanvasLargePlan, AVeryDeepChainLaysOutWithoutRecursion) {
    const int levels = 300000;
    CPlanCanvasCtrl canvas;
    ShowCanvas(canvas, 400, 300);
    canvas.SetPlan(ChainPlan(levels));
    EXPECT_EQ(canvas.Plan().nodes.back().cardRect,
              (CardRect{24, 24 + 146 * (levels - 1), 254, 24 + 146 * (levels - 1) + 92}));
    EXPECT_EQ(canvas.ContentHeight(), 24 + 146 * (levels - 1) + 92 + 24);
    EXPECT_EQ(canvas.ContentWidth(), 278);
    EXPECT_DOUBLE_EQ(canvas.Scale(), 0.25);
    ScrollTo(canvas, 0, canvas.ContentHeight() - 1000);
    const QImage image = Render(canvas);
    EXPECT_EQ(PixelAt(image, 4, 4), QColor(244, 245, 247));
}

// The deepest chain that 64 MiB of EXPLAIN text holds, parsed as the window would load
// it.
TEST(CanvasLargePlan, TheDeepestChainOfA64MiBTextLaysOutAndPaints) {
    const int levels = 11000;
    CPlanCanvasCtrl canvas;
    ShowCanvas(canvas, 500, 400);
    canvas.SetPlan(ParseOrFail(GenerateDeepChain(levels)));
    ASSERT_EQ(canvas.Plan().nodes.size(), static_cast<size_t>(levels));
    EXPECT_EQ(canvas.Plan().nodes.back().cardRect.top, 24 + 146 * (levels - 1));
    EXPECT_EQ(canvas.ContentHeight(), 24 + 146 * (levels - 1) + 92 + 24);
    ExpectCullingInvisible(canvas, "top of the chain");
    ScrollTo(canvas, 10, canvas.ContentHeight() - 1200);
    canvas.SetSelectedIndex(levels - 2);
    ExpectCullingInvisible(canvas, "bottom of the chain");
}

} // namespace
} // namespace vendrel
