// Clicks on the canvas: the hit test, the selection and WM_CANVAS_SELECT to the parent.
#include "canvas_test_support.h"

#include "plan/sample_plan.h"

#include <QTest>
#include <QWheelEvent>

namespace vendrel {
namespace {

// The sample in a parent window, at scale 1 with nothing scrolled.
struct ClickFixture {
    RecordingParent parent;
    CPlanCanvasCtrl *canvas = new CPlanCanvasCtrl(&parent);

    explicit ClickFixture(const ParsedPlan &plan, QSize size = {560, 1330}) {
        parent.resize(size);
        canvas->resize(size);
        parent.show();
        canvas->SetPlan(plan);
    }
    void Click(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(canvas, button, Qt::NoModifier, QPoint(x, y));
    }
};

TEST(CanvasHitTest, ClickOnACardSelectsItAndTellsTheParent) {
    ClickFixture f(ParseOrFail(SamplePlanText));
    f.Click(395, 1090); // Hash (280, 1046, 510, 1138)
    EXPECT_EQ(f.parent.selected, std::vector<NodeIndex>{8});
    EXPECT_EQ(f.canvas->SelectedIndex(), 8);
    // The highlight moves with it.
    EXPECT_EQ(PixelAt(Render(*f.canvas), 279, 1090), QColor(47, 96, 197));
}

TEST(CanvasHitTest, CardEdgesLeftAndTopInRightAndBottomOut) {
    ClickFixture f(ParseOrFail(SamplePlanText));
    struct Case {
        int x;
        int y;
        NodeIndex hit; // -1: nothing
    };
    const Case cases[] = {
        {280, 1046, 8},  {509, 1137, 8},  {510, 1100, -1}, {400, 1138, -1},
        {279, 1100, -1}, {400, 1045, -1}, {24, 1046, 7},   {253, 1137, 7},
    };
    for (const Case &c : cases) {
        f.parent.selected.clear();
        f.Click(c.x, c.y);
        if (c.hit < 0)
            EXPECT_TRUE(f.parent.selected.empty()) << c.x << ", " << c.y;
        else
            EXPECT_EQ(f.parent.selected, std::vector<NodeIndex>{c.hit}) << c.x << ", " << c.y;
    }
}

TEST(CanvasHitTest, ClicksBesideCardsChangeNothing) {
    ClickFixture f(ParseOrFail(SamplePlanText));
    f.canvas->SetSelectedIndex(3);
    const QPoint misses[] = {
        {10, 10},    // the margin
        {267, 140},  // between two rows, on the connector
        {265, 1090}, // between the two children of Hash Join
        {550, 600},  // right of every card
        {100, 1300}, // below every card
    };
    for (const QPoint &p : misses)
        f.Click(p.x(), p.y());
    EXPECT_TRUE(f.parent.selected.empty());
    EXPECT_EQ(f.canvas->SelectedIndex(), 3);
}

TEST(CanvasHitTest, ClickingTheSelectedCardSendsAgain) {
    ClickFixture f(ParseOrFail(SamplePlanText));
    f.Click(200, 60); // Limit, already selected by SetPlan
    f.Click(200, 60);
    EXPECT_EQ(f.parent.selected, (std::vector<NodeIndex>{0, 0}));
}

TEST(CanvasHitTest, OtherButtonsDoNotSelect) {
    ClickFixture f(ParseOrFail(SamplePlanText));
    f.Click(395, 1090, Qt::RightButton);
    f.Click(395, 1090, Qt::MiddleButton);
    EXPECT_TRUE(f.parent.selected.empty());
    EXPECT_EQ(f.canvas->SelectedIndex(), 0);
}

// Window to content: content = trunc(window / scale) + scroll. With the three-leaf plan
// at scale 0.25 scrolled to (120, 10), window (40, 40) is content (280, 170): the middle
// child's top-left corner.
TEST(CanvasHitTest, InverseMappingAtSmallestScaleWhenScrolled) {
    ClickFixture f(PlanFromOutline(u"Append\n  A\n  B\n  C\n"), {200, 400});
    ASSERT_DOUBLE_EQ(f.canvas->Scale(), 0.25);
    CanvasTestAccess::SetScrollUnclamped(*f.canvas, 120, 10);
    f.Click(40, 40);
    EXPECT_EQ(f.parent.selected, std::vector<NodeIndex>{2});
    f.parent.selected.clear();
    f.Click(39, 40); // content x 276: the gap
    f.Click(40, 39); // content y 166: above the row
    EXPECT_TRUE(f.parent.selected.empty());

    CanvasTestAccess::SetScrollUnclamped(
        *f.canvas, 510 - 160, f.canvas->ScrollY()); // content x 510: just past the middle child
    f.Click(40, 40);
    EXPECT_TRUE(f.parent.selected.empty());
    CanvasTestAccess::SetScrollUnclamped(*f.canvas, 509 - 160, f.canvas->ScrollY());
    f.Click(40, 40);
    EXPECT_EQ(f.parent.selected, std::vector<NodeIndex>{2});
}

TEST(CanvasHitTest, InverseMappingTruncatesAtAnyScale) {
    ClickFixture f(PlanFromOutline(u"Append\n  A\n  B\n  C\n"), {600, 400});
    ASSERT_NEAR(f.canvas->Scale(), 0.7392, 0.0001);
    // Window x 207 / 0.7392... = 280.2 -> 280, the middle child's left edge; 206 -> 278.8.
    f.Click(207, 130);
    EXPECT_EQ(f.parent.selected, std::vector<NodeIndex>{2});
    f.parent.selected.clear();
    f.Click(206, 130);
    EXPECT_TRUE(f.parent.selected.empty());
}

TEST(CanvasHitTest, CardsOutsideTheRootsSubtreeAreNeverHit) {
    // The earlier plan's nodes keep (0, 0, 0, 0); scrolled so that window (0, 0) is
    // content (0, 0), the click finds nothing.
    ClickFixture f(PlanFromOutline(u"Earlier\n  Its Child\nLater\n"), {400, 300});
    f.Click(0, 0);
    f.Click(1, 1);
    EXPECT_TRUE(f.parent.selected.empty());
    EXPECT_EQ(f.canvas->SelectedIndex(), 2);
}

TEST(CanvasHitTest, WithoutParentAClickStillSelects) {
    CPlanCanvasCtrl canvas;
    canvas.resize(560, 1330);
    canvas.SetPlan(ParseOrFail(SamplePlanText));
    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::NoModifier, QPoint(395, 1090));
    EXPECT_EQ(canvas.SelectedIndex(), 8);
}

TEST(CanvasHitTest, EmptyCanvasIgnoresClicks) {
    RecordingParent parent;
    auto *canvas = new CPlanCanvasCtrl(&parent);
    canvas->resize(300, 300);
    parent.show();
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    EXPECT_TRUE(parent.selected.empty());
    EXPECT_EQ(canvas->SelectedIndex(), -1);
}

TEST(CanvasHitTest, TheWheelNeitherScrollsNorReachesTheParent) {
    ClickFixture f(ParseOrFail(SamplePlanText), {300, 300});
    CanvasTestAccess::SetScrollUnclamped(*f.canvas, f.canvas->ScrollX(), 40);
    const double scale = f.canvas->Scale();
    QWheelEvent wheel(QPointF(100, 100), f.canvas->mapToGlobal(QPointF(100, 100)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(f.canvas, &wheel);
    EXPECT_EQ(f.canvas->ScrollX(), 0);
    EXPECT_EQ(f.canvas->ScrollY(), 40);
    EXPECT_DOUBLE_EQ(f.canvas->Scale(), scale);
    EXPECT_EQ(f.parent.wheelEvents, 0);
}

} // namespace
} // namespace vendrel
