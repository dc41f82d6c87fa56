// Card layout and zoom to fit: card rectangles, slot widths, content size and scale.
#include "canvas_test_support.h"

#include "bench/plan_generator.h"
#include "plan/sample_plan.h"

#include <functional>

namespace vendrel {
namespace {

// Builds the expected rectangle of a card from its top-left corner. A card is 230 x 92, and right
// and bottom are one past its last pixels, so Card(24, 24) is (24, 24, 254, 116).
CardRect Card(int32_t left, int32_t top) {
    return {left, top, left + 230, top + 92};
}

// Copies the rectangles in node order, so one comparison covers the whole plan and the copy can be
// held against a later layout.
std::vector<CardRect> CardsOf(const CPlanCanvasCtrl &canvas) {
    std::vector<CardRect> cards;
    for (const PlanNode &node : canvas.Plan().nodes)
        cards.push_back(node.cardRect);
    return cards;
}

// The content is the card plus a margin of 24 on each side: 24 + 230 + 24 = 278 across and 24 + 92
// + 24 = 140 down.
TEST(CanvasLayout, OneNodeSitsInTheMarginCorner) {
    CPlanCanvasCtrl canvas;
    canvas.resize(294, 156);
    canvas.SetPlan(PlanFromOutline(u"Result\n"));
    EXPECT_EQ(canvas.Plan().nodes[0].cardRect, (CardRect{24, 24, 254, 116}));
    EXPECT_EQ(canvas.ContentWidth(), 278);
    EXPECT_EQ(canvas.ContentHeight(), 140);
    EXPECT_EQ(CanvasTestAccess::SubtreeWidths(canvas), std::vector<int32_t>{230});
    EXPECT_DOUBLE_EQ(canvas.Scale(), 1.0); // 294 x 156 is just enough room

    canvas.resize(293, 156);
    // Qt holds back the resize event of a widget that has not been shown, so the fit has to be
    // asked for. One pixel less leaves 293 - 16 = 277 for a content width of 278.
    canvas.FitToWindow();
    EXPECT_DOUBLE_EQ(canvas.Scale(), 277.0 / 278.0);
}

// Three slots of 230 with two gaps of 26 make the root's slot 742. The root's card starts at 24 +
// (742 - 230) / 2 = 280, and each row lies 146 below the one above. Width decides the scale: 584 /
// 790 is less than 1, while 384 / 286 is more.
TEST(CanvasLayout, ThreeLeavesUnderARoot) {
    CPlanCanvasCtrl canvas;
    canvas.resize(600, 400);
    canvas.SetPlan(PlanFromOutline(u"Append\n  A\n  B\n  C\n"));
    EXPECT_EQ(
        CardsOf(canvas),
        (std::vector<CardRect>{
            {280, 24, 510, 116}, {24, 170, 254, 262}, {280, 170, 510, 262}, {536, 170, 766, 262}}));
    EXPECT_EQ(CanvasTestAccess::SubtreeWidths(canvas), (std::vector<int32_t>{742, 230, 230, 230}));
    EXPECT_EQ(canvas.ContentWidth(), 790);
    EXPECT_EQ(canvas.ContentHeight(), 286);
    EXPECT_DOUBLE_EQ(canvas.Scale(), 584.0 / 790.0);
    EXPECT_NEAR(canvas.Scale(), 0.7392, 0.0001);
}

// An only child passes its slot width up unchanged, so the centring offset is 0 at each level and
// the left edge stays at 24.
TEST(CanvasLayout, ChainStaysInOneColumn) {
    CPlanCanvasCtrl canvas;
    canvas.resize(1000, 1000);
    canvas.SetPlan(PlanFromOutline(u"A\n  B\n    C\n      D\n"));
    EXPECT_EQ(CardsOf(canvas),
              (std::vector<CardRect>{Card(24, 24), Card(24, 170), Card(24, 316), Card(24, 462)}));
    EXPECT_EQ(canvas.ContentWidth(), 278);
    EXPECT_EQ(canvas.ContentHeight(), 462 + 92 + 24);
}

// The uneven children tell the two rules apart. The root's slot runs from 24 to 1022, which puts
// its centre at 523; halfway between the centres of Wide (395) and Leaf (907) would be 651.
TEST(CanvasLayout, ParentIsCentredOverItsWholeSlotNotBetweenItsChildren) {
    CPlanCanvasCtrl canvas;
    canvas.resize(2000, 1000);
    canvas.SetPlan(PlanFromOutline(u"Root\n  Wide\n    L1\n    L2\n    L3\n  Leaf\n"));
    // Wide's slot is 742, so the root's slot is 742 + 26 + 230 = 998.
    EXPECT_EQ(CanvasTestAccess::SubtreeWidths(canvas),
              (std::vector<int32_t>{998, 742, 230, 230, 230, 230}));
    EXPECT_EQ(CardsOf(canvas),
              (std::vector<CardRect>{Card(24 + (998 - 230) / 2, 24), Card(280, 170), Card(24, 316),
                                     Card(280, 316), Card(536, 316), Card(792, 170)}));
    EXPECT_EQ(canvas.ContentWidth(), 792 + 230 + 24);
}

// Hash Join has two leaf-wide slots below it, 230 + 26 + 230 = 486, and the six nodes above it
// inherit that width. All seven cards therefore start at 24 + (486 - 230) / 2 = 152.
TEST(CanvasLayout, SamplePlan) {
    CPlanCanvasCtrl canvas;
    canvas.resize(800, 600);
    canvas.SetPlan(ParseOrFail(SamplePlanText));
    const std::vector<PlanNode> &nodes = canvas.Plan().nodes;
    ASSERT_EQ(nodes.size(), 10u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(nodes[i].cardRect, Card(152, 24 + 146 * i)) << i;
    EXPECT_EQ(nodes[6].cardRect, Card(152, 900));  // Hash Join
    EXPECT_EQ(nodes[7].cardRect, Card(24, 1046));  // Parallel Seq Scan
    EXPECT_EQ(nodes[8].cardRect, Card(280, 1046)); // Hash
    EXPECT_EQ(nodes[9].cardRect, Card(280, 1192)); // Seq Scan under Hash
    EXPECT_EQ(canvas.ContentWidth(), 534);
    EXPECT_EQ(canvas.ContentHeight(), 1308);
}

TEST(CanvasLayout, NodesOutsideTheRootsSubtreeStayEmpty) {
    CPlanCanvasCtrl canvas;
    canvas.resize(600, 400);
    // Two top-level plans: the last one is the root; the first takes no room at all.
    canvas.SetPlan(PlanFromOutline(u"Earlier\n  Its Child\nLater\n  A\n  B\n"));
    ASSERT_EQ(canvas.Plan().rootIndex, 2);
    EXPECT_EQ(CardsOf(canvas), (std::vector<CardRect>{{0, 0, 0, 0},
                                                      {0, 0, 0, 0},
                                                      Card(24 + (486 - 230) / 2, 24),
                                                      Card(24, 170),
                                                      Card(280, 170)}));
    // Nodes that the root does not reach still have an entry, which stays at the single-card width
    // of 230, so the vector can be indexed by node.
    EXPECT_EQ(CanvasTestAccess::SubtreeWidths(canvas),
              (std::vector<int32_t>{230, 230, 486, 230, 230}));
    EXPECT_EQ(canvas.ContentWidth(), 534);
    EXPECT_EQ(canvas.ContentHeight(), 286);
}

TEST(CanvasLayout, SetPlanResetsSelectionScrollAndReplacesThePlan) {
    CPlanCanvasCtrl canvas;
    canvas.resize(600, 400);
    canvas.SetPlan(ParseOrFail(SamplePlanText));
    EXPECT_EQ(canvas.SelectedIndex(), 0);
    canvas.SetSelectedIndex(5);
    CanvasTestAccess::SetScrollUnclamped(canvas, 40, 300);

    // The root of this plan is node 1, so the selection check below tells "select the root" from
    // "select the first node".
    canvas.SetPlan(PlanFromOutline(u"Earlier\nLater\n  A\n"));
    EXPECT_EQ(canvas.SelectedIndex(), 1);
    EXPECT_EQ(canvas.ScrollX(), 0);
    EXPECT_EQ(canvas.ScrollY(), 0);
    EXPECT_EQ(canvas.Plan().nodes.size(), 3u);
    EXPECT_EQ(CanvasTestAccess::SubtreeWidths(canvas).size(), 3u);
    EXPECT_EQ(canvas.ContentWidth(), 278);
    EXPECT_EQ(canvas.ContentHeight(), 286);
}

TEST(CanvasLayout, APlanWithoutRootIsLaidOutAsNothing) {
    ParsedPlan noRoot = ParseOrFail(SamplePlanText);
    noRoot.rootIndex = -1;
    ParsedPlan rootPastTheEnd = ParseOrFail(SamplePlanText);
    // The sample has 10 nodes, so 10 is the first index past the end.
    rootPastTheEnd.rootIndex = 10;
    for (const ParsedPlan &plan : {ParsedPlan{}, noRoot, rootPastTheEnd}) {
        CPlanCanvasCtrl canvas;
        canvas.resize(100, 100);
        canvas.SetPlan(ParseOrFail(SamplePlanText)); // something to replace
        canvas.SetPlan(plan);
        EXPECT_EQ(canvas.ContentWidth(), 0);
        EXPECT_EQ(canvas.ContentHeight(), 0);
        // A 100 x 100 window would force the sample down to 0.25; with nothing laid out the scale
        // is 1.0 instead.
        EXPECT_DOUBLE_EQ(canvas.Scale(), 1.0);
        // Hash Join would measure 486 under a valid root. Finding 230 for each node shows that
        // nothing was measured and that no width of the replaced plan remains.
        EXPECT_EQ(CanvasTestAccess::SubtreeWidths(canvas),
                  std::vector<int32_t>(plan.nodes.size(), 230));
        for (const PlanNode &node : canvas.Plan().nodes)
            EXPECT_EQ(node.cardRect, (CardRect{}));
    }
}

// The layout writes card rectangles into the canvas's own nodes, so the plan passed in must keep
// its empty ones.
TEST(CanvasLayout, TheCallersPlanIsNotTouched) {
    const ParsedPlan plan = ParseOrFail(SamplePlanText);
    CPlanCanvasCtrl canvas;
    canvas.SetPlan(plan);
    for (const PlanNode &node : plan.nodes)
        EXPECT_EQ(node.cardRect, (CardRect{}));
    EXPECT_EQ(canvas.Plan().sourceText(), plan.sourceText());
    EXPECT_EQ(canvas.Plan().executionTime, plan.executionTime);
}

// Scale from client size: the 16-pixel allowance, the bounds 0.25 and 1.0, and 1.0 when
// there is nothing to fit or no client area. The three-leaf plan's content is 790 x 286.
TEST(CanvasLayout, FitToWindowScale) {
    struct Case {
        int width;
        int height;
        double scale;
    };
    const Case cases[] = {
        {600, 400, 584.0 / 790.0},  // width limits
        {2000, 200, 184.0 / 286.0}, // height limits
        {806, 302, 1.0},            // exactly enough room
        {5000, 5000, 1.0},          // never enlarged
        {200, 400, 0.25},           // 184 / 790 is below the floor
        {16, 400, 0.25},            // 0 after the allowance
        {10, 400, 0.25},            // negative after the allowance
        {600, 1, 0.25},             // one pixel high
        {0, 400, 1.0},              // no client area
        {600, 0, 1.0},
    };
    CPlanCanvasCtrl canvas;
    canvas.SetPlan(PlanFromOutline(u"Append\n  A\n  B\n  C\n"));
    for (const Case &c : cases) {
        canvas.resize(c.width, c.height);
        // The canvas is never shown here, so the resize alone would not refit the scale.
        canvas.FitToWindow();
        EXPECT_DOUBLE_EQ(canvas.Scale(), c.scale) << c.width << " x " << c.height;
    }
}

TEST(CanvasLayout, ResizingRefitsTheScaleButNeverMovesCards) {
    RecordingParent parent;
    auto *canvas = new CPlanCanvasCtrl(&parent);
    canvas->resize(600, 400);
    // Once the parent is shown, the canvas gets its resize events at once. The resizes below must
    // refit the scale without a call to FitToWindow.
    parent.show();
    canvas->SetPlan(PlanFromOutline(u"Append\n  A\n  B\n  C\n"));
    const std::vector<CardRect> before = CardsOf(*canvas);

    canvas->resize(150, 100);
    EXPECT_DOUBLE_EQ(canvas->Scale(), 0.25);
    canvas->resize(1200, 900);
    EXPECT_DOUBLE_EQ(canvas->Scale(), 1.0);
    canvas->resize(500, 900);
    EXPECT_DOUBLE_EQ(canvas->Scale(), 484.0 / 790.0);
    EXPECT_EQ(CardsOf(*canvas), before);
}

// With a plan, a 10 x 10 window would give the floor of 0.25; without one there is nothing to fit.
TEST(CanvasLayout, EmptyCanvasKeepsScaleOne) {
    CPlanCanvasCtrl canvas;
    canvas.resize(10, 10);
    canvas.FitToWindow();
    EXPECT_DOUBLE_EQ(canvas.Scale(), 1.0);
    EXPECT_EQ(canvas.SelectedIndex(), -1);
}

// The layout as first designed, recursive and straightforward; the canvas walks the
// tree with explicit stacks and must agree with it on every node.
struct ReferenceLayout {
    // Only a reference, so the plan must outlive this object. It also has to stay the first
    // member, because the initialisers of the two vectors read its size.
    const std::vector<PlanNode> &nodes;
    // Starts at 230, as the canvas does for nodes it does not reach, so that whole vectors can be
    // compared.
    std::vector<int32_t> widths = std::vector<int32_t>(nodes.size(), 230);
    std::vector<CardRect> cards = std::vector<CardRect>(nodes.size());

    // Works from the leaves up: a slot is as wide as the children's slots plus 26 between
    // neighbours. It recurses once per level, so it suits only plans of moderate depth.
    int32_t Measure(NodeIndex i) {
        const auto &children = nodes[i].childIndices();
        if (children.empty())
            return widths[i] = 230;
        int32_t sum = 0;
        for (size_t k = 0; k < children.size(); ++k)
            sum += Measure(children[k]) + (k > 0 ? 26 : 0);
        return widths[i] = std::max(sum, 230);
    }
    // Needs the widths from Measure. x is the left edge of the node's slot, not of its card.
    void Place(NodeIndex i, int32_t x, int32_t y) {
        const int32_t w = widths[i];
        // Slot widths are sums of 230s and 26s, hence even, and the halving loses nothing: a slot
        // of 998 at x 24 gives 24 + 384 = 408.
        const int32_t left = x + (w - 230) / 2;
        cards[i] = {left, y, left + 230, y + 92};
        const auto &children = nodes[i].childIndices();
        if (children.empty())
            return;
        int32_t sum = 0;
        for (size_t k = 0; k < children.size(); ++k)
            sum += widths[children[k]] + (k > 0 ? 26 : 0);
        int32_t cx = x + (w - sum) / 2;
        for (NodeIndex c : children) {
            Place(c, cx, y + 146);
            // Steps by the child's slot rather than its card, which keeps neighbouring subtrees
            // apart: after a slot of 742 at 24 the next begins at 792.
            cx += widths[c] + 26;
        }
    }
};

TEST(CanvasLayout, AgreesWithTheRecursiveLayoutOnALargePlan) {
    const ParsedPlan plan = ParseOrFail(GenerateLargePlan(1u << 20));
    CPlanCanvasCtrl canvas;
    canvas.SetPlan(plan);

    ReferenceLayout reference{plan.nodes};
    reference.Measure(plan.rootIndex);
    reference.Place(plan.rootIndex, 24, 24);
    EXPECT_EQ(CanvasTestAccess::SubtreeWidths(canvas), reference.widths);
    EXPECT_EQ(CardsOf(canvas), reference.cards);

    // And the calls on their own, on a subtree, give the same as the reference.
    const NodeIndex append = plan.nodes[plan.rootIndex].childIndices()[0];
    // Clears what SetPlan measured, so that MeasureSubtree has to work the widths out again.
    CanvasTestAccess::SubtreeWidths(canvas).assign(plan.nodes.size(), 230);
    EXPECT_EQ(canvas.MeasureSubtree(append), reference.widths[append]);
    // SetPlan put this child of the root at y 170, so rectangles left over from that layout cannot
    // match the reference placed at y 7.
    canvas.PlaceSubtree(append, 100, 7);
    ReferenceLayout sub{plan.nodes};
    sub.Measure(append);
    sub.Place(append, 100, 7);
    for (size_t i = 1; i < plan.nodes.size(); ++i) {
        // An empty reference rectangle marks a node outside the subtree, since a placed card is
        // 230 wide. The canvas still holds its position from SetPlan there, so there is nothing to
        // compare.
        if (sub.cards[i] == CardRect{})
            continue;
        ASSERT_EQ(canvas.Plan().nodes[i].cardRect, sub.cards[i]) << i;
    }
}

} // namespace
} // namespace vendrel
