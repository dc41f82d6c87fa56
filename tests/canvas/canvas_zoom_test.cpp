// Zoom, pan, the keys and the overview of the canvas, on real widgets.
#include "canvas_test_support.h"

#include "canvas/canvas_navigation.h"
#include "canvas/canvas_zoom.h"
#include "plan/sample_plan.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>
#include <optional>

namespace vendrel {
namespace {

// A root with `count` leaves: wide enough to overflow any view at the fit's floor.
ParsedPlan WidePlan(int count) {
    std::u16string outline = u"Append\n";
    for (int i = 0; i < count; ++i)
        outline += u"  Seq Scan=" + std::u16string(i % 7 == 0 ? u"50" : u"1") + u"\n";
    return PlanFromOutline(outline);
}

// A root with `count` chains of `depth` nodes: wide and deep.
ParsedPlan GridPlan(int count, int depth) {
    std::u16string outline = u"Append=50\n";
    for (int i = 0; i < count; ++i)
        for (int level = 1; level <= depth; ++level)
            outline += std::u16string(2 * level, u' ') + u"Seq Scan\n";
    return PlanFromOutline(outline);
}

struct ViewFixture {
    RecordingParent parent;
    CPlanCanvasCtrl *canvas = new CPlanCanvasCtrl(&parent);

    explicit ViewFixture(const ParsedPlan &plan, QSize size = {600, 450}) {
        parent.resize(size);
        canvas->resize(size);
        parent.show();
        canvas->SetPlan(plan);
    }
    void Wheel(QPointF at, int delta, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
        QWheelEvent event(at, canvas->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          mods, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(canvas, &event);
    }
    void Mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, canvas->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &event);
    }
    // Press, move in steps, release.
    void Drag(QPointF from, QPointF to, Qt::MouseButton button) {
        Mouse(QEvent::MouseButtonPress, from, button, button);
        for (int step = 1; step <= 4; ++step)
            Mouse(QEvent::MouseMove, from + (to - from) * step / 4.0, Qt::NoButton, button);
        Mouse(QEvent::MouseButtonRelease, to, button, Qt::NoButton);
    }
    // The first card wholly in view.
    NodeIndex CardInView() const {
        for (const PlanNode &node : canvas->Plan().nodes) {
            const QPointF a = Drawn({double(node.cardRect.left), double(node.cardRect.top)});
            const QPointF b = Drawn({double(node.cardRect.right), double(node.cardRect.bottom)});
            if (a.x() >= 0 && a.y() >= 0 && b.x() < canvas->width() && b.y() < canvas->height())
                return node.index;
        }
        return -1;
    }
    // Where the paint puts a content point in the client area.
    QPointF Drawn(QPointF content) const {
        return {(content.x() - canvas->OriginX()) * canvas->Scale(),
                (content.y() - canvas->OriginY()) * canvas->Scale()};
    }
};

TEST(CanvasZoom, CtrlWheelKeepsThePointUnderThePointer) {
    struct Case {
        QPointF at;
        int delta; // per event; three events each
    };
    const Case cases[] = {
        {{300, 225}, 120},  {{20, 30}, 120}, {{580, 430}, 120}, {{150, 400}, 240},
        {{300, 225}, -120}, {{451, 17}, 60}, {{120, 300}, 240}, {{599, 1}, 120},
    };
    for (const Case &c : cases) {
        ViewFixture f(GridPlan(12, 8));
        // Start from a zoomed view in the middle, so that no edge holds the view back.
        f.canvas->ZoomAt(1.0, QPointF(300, 225));
        const QPointF content = f.canvas->ContentAt(c.at);
        for (int i = 0; i < 3; ++i) {
            const double before = f.canvas->Scale();
            f.Wheel(c.at, c.delta);
            EXPECT_NE(f.canvas->Scale(), before);
            const QPointF drawn = f.Drawn(content);
            EXPECT_NEAR(drawn.x(), c.at.x(), 1.0) << c.at.x() << ", " << c.at.y() << " step " << i;
            EXPECT_NEAR(drawn.y(), c.at.y(), 1.0) << c.at.x() << ", " << c.at.y() << " step " << i;
        }
        EXPECT_NEAR(f.canvas->Scale(), std::pow(1.25, 3.0 * c.delta / 120.0), 1e-9);
    }
}

TEST(CanvasZoom, WheelOverTheSamplesRootFromTheFitKeepsItUnderThePointer) {
    ViewFixture f(ParseOrFail(SamplePlanText), {640, 700});
    ASSERT_LT(f.canvas->Scale(), 0.6);
    // The root card's middle, where the fit draws it.
    const QPointF at = f.Drawn({267, 70});
    while (f.canvas->Scale() < 1.0)
        f.Wheel(at, 120);
    const QPointF content = f.canvas->ContentAt(at);
    EXPECT_GE(content.x(), 152);
    EXPECT_LT(content.x(), 382);
    EXPECT_GE(content.y(), 24);
    EXPECT_LT(content.y(), 116);
    // And a click there selects the root.
    f.canvas->SetSelectedIndex(5);
    QTest::mouseClick(f.canvas, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    EXPECT_EQ(f.canvas->SelectedIndex(), 0);
}

TEST(CanvasZoom, WheelWithoutCtrlChangesNothing) {
    ViewFixture f(WidePlan(40));
    const double scale = f.canvas->Scale();
    f.Wheel({300, 200}, 120, Qt::NoModifier);
    f.Wheel({300, 200}, 120, Qt::ShiftModifier);
    EXPECT_EQ(f.canvas->Scale(), scale);
    EXPECT_FALSE(f.canvas->IsUserZoomed());
    EXPECT_EQ(f.parent.wheelEvents, 0);
}

TEST(CanvasZoom, StepsStopAtTheLimits) {
    ViewFixture f(WidePlan(40));
    const ZoomLimits limits = ZoomLimitsFor(f.canvas->FitScale());
    EXPECT_DOUBLE_EQ(limits.min, 0.1);
    EXPECT_DOUBLE_EQ(limits.max, 4.0);
    f.canvas->ZoomIn();
    EXPECT_DOUBLE_EQ(f.canvas->Scale(), 0.25 * 1.25);
    for (int i = 0; i < 30; ++i)
        f.canvas->ZoomIn();
    EXPECT_DOUBLE_EQ(f.canvas->Scale(), 4.0);
    for (int i = 0; i < 60; ++i)
        f.canvas->ZoomOut();
    EXPECT_DOUBLE_EQ(f.canvas->Scale(), 0.1);
    f.Wheel({300, 200}, -1200);
    EXPECT_DOUBLE_EQ(f.canvas->Scale(), 0.1);

    // A fit below 0.1 is never cut off: the smaller of the two is the floor.
    EXPECT_DOUBLE_EQ(ZoomLimitsFor(0.05).min, 0.05);
    EXPECT_DOUBLE_EQ(ZoomLimitsFor(0.7).min, 0.1);
}

TEST(CanvasZoom, FitAndActualSize) {
    ViewFixture f(ParseOrFail(SamplePlanText), {640, 700});
    const double fit = f.canvas->Scale();
    const QImage fitted = Render(*f.canvas);
    f.canvas->SetSelectedIndex(8); // Hash (280, 1046, 510, 1138)
    f.canvas->ZoomToActualSize();
    EXPECT_EQ(f.canvas->Scale(), 1.0);
    EXPECT_TRUE(f.canvas->IsUserZoomed());
    // The view goes no further than the bars do: the tree is narrower than the view, and
    // its content ends 216 units below the card's centre, less than half the view.
    const QPointF middle = f.Drawn({395, 1092});
    EXPECT_EQ(f.canvas->ScrollRangeX().maxOffset, 0);
    EXPECT_EQ(middle.x(), 395);
    EXPECT_EQ(f.canvas->ScrollY(), f.canvas->ScrollRangeY().maxOffset);
    EXPECT_EQ(middle.y(), 700 - (f.canvas->ContentHeight() - 1092));

    f.canvas->ZoomIn();
    f.canvas->ZoomToFit();
    EXPECT_EQ(f.canvas->Scale(), fit);
    EXPECT_FALSE(f.canvas->IsUserZoomed());
    EXPECT_EQ(f.canvas->ScrollX(), 0);
    EXPECT_EQ(f.canvas->ScrollY(), 0);
    f.canvas->SetSelectedIndex(0);
    EXPECT_EQ(Render(*f.canvas), fitted); // the fit paints exactly as before any zoom
}

// Ctrl+1 and the overview put the view where they aim, as near as the scroll bars can go:
// the view's origin is then exactly what the bars show, so the bars' next step moves it
// by that step and no more.
TEST(CanvasZoom, ActualSizeAndTheOverviewKeepTheViewWithinTheBars) {
    struct Case {
        const char *what;
        NodeIndex selected;           // Ctrl+1 centres on it
        std::optional<QPointF> click; // then a click at this fraction of the overview
    };
    // The sample's root is at the top left of its tree, the Hash near its foot.
    const Case cases[] = {
        {"Ctrl+1 on the root", 0, {}},
        {"Ctrl+1 on the Hash", 8, {}},
        {"Ctrl+1 on a middle card", 4, {}},
        {"the overview's top-left corner", 4, QPointF(0, 0)},
        {"the overview's bottom-right corner", 4, QPointF(1, 1)},
        {"the overview's middle", 0, QPointF(0.5, 0.5)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ViewFixture f(ParseOrFail(SamplePlanText), {641, 701});
        f.canvas->SetOverviewEnabled(true);
        f.canvas->SetSelectedIndex(c.selected);
        f.canvas->ZoomToActualSize();
        if (c.click) {
            const QRect overview = f.canvas->OverviewRect();
            ASSERT_FALSE(overview.isEmpty());
            const QPoint at(
                overview.left() + static_cast<int>(c.click->x() * (overview.width() - 1)),
                overview.top() + static_cast<int>(c.click->y() * (overview.height() - 1)));
            QTest::mouseClick(f.canvas, Qt::LeftButton, Qt::NoModifier, at);
        }
        const ScrollRange rangeX = f.canvas->ScrollRangeX();
        const ScrollRange rangeY = f.canvas->ScrollRangeY();
        EXPECT_EQ(f.canvas->OriginX(), f.canvas->ScrollX());
        EXPECT_EQ(f.canvas->OriginY(), f.canvas->ScrollY());
        EXPECT_GE(f.canvas->ScrollX(), 0);
        EXPECT_LE(f.canvas->ScrollX(), rangeX.maxOffset);
        EXPECT_GE(f.canvas->ScrollY(), 0);
        EXPECT_LE(f.canvas->ScrollY(), rangeY.maxOffset);

        // One line step of each bar, towards whichever end has room.
        const int32_t stepX = f.canvas->ScrollX() + 24 <= rangeX.maxOffset ? 24 : -24;
        const int32_t stepY = f.canvas->ScrollY() + 24 <= rangeY.maxOffset ? 24 : -24;
        const double x = f.canvas->OriginX();
        const double y = f.canvas->OriginY();
        f.canvas->SetScroll(f.canvas->ScrollX() + stepX, f.canvas->ScrollY() + stepY);
        EXPECT_EQ(f.canvas->OriginX(), x + stepX);
        EXPECT_EQ(f.canvas->OriginY(), y + stepY);
    }
}

TEST(CanvasZoom, ResizeKeepsAUserZoomAndALoadRefits) {
    ViewFixture f(GridPlan(12, 8));
    f.canvas->ZoomAt(1.5, QPointF(200, 100));
    const QPointF centre =
        f.canvas->ContentAt(QPointF(f.canvas->ClientRect().center()) + QPointF(0.5, 0.5));
    f.canvas->resize(800, 300);
    EXPECT_EQ(f.canvas->Scale(), 1.5);
    const QPointF drawn = f.Drawn(centre);
    EXPECT_NEAR(drawn.x(), 400, 1.0);
    EXPECT_NEAR(drawn.y(), 150, 1.0);

    f.canvas->SetPlan(WidePlan(3));
    EXPECT_FALSE(f.canvas->IsUserZoomed());
    EXPECT_EQ(f.canvas->Scale(), f.canvas->FitScale());
    f.canvas->resize(500, 500);
    EXPECT_EQ(f.canvas->Scale(), f.canvas->FitScale()); // refits again on every resize
}

TEST(CanvasZoom, ScrollRangesFollowTheScale) {
    ViewFixture f(WidePlan(40));
    f.canvas->ZoomAt(2.0, QPointF(0, 0));
    EXPECT_EQ(f.canvas->ScrollRangeX().page, 300);
    EXPECT_EQ(f.canvas->ScrollRangeY().page, 225);
    EXPECT_EQ(f.canvas->ScrollRangeX().maxOffset, f.canvas->ContentWidth() - 300);
    // The bars' own positions are taken as they are.
    f.canvas->SetScroll(1000, 50);
    EXPECT_EQ(f.canvas->ScrollX(), 1000);
    EXPECT_EQ(f.canvas->OriginY(), 50.0);
}

TEST(CanvasZoom, ButBelowTheFitsFloorCardsShowTheirFillAndBorderOnly) {
    ViewFixture f(WidePlan(40));
    f.canvas->ZoomAt(0.1, QPointF(0, 0));
    const QImage image = Render(*f.canvas);
    const CardRect &card = f.canvas->Plan().nodes[1].cardRect;
    const QPointF topLeft = f.Drawn({double(card.left), double(card.top)});
    const QColor fill = PixelAt(image, int(topLeft.x()) + 5, int(topLeft.y()) + 4);
    for (int x = int(topLeft.x()) + 3; x < int(topLeft.x()) + 20; ++x)
        for (int y = int(topLeft.y()) + 2; y < int(topLeft.y()) + 8; ++y)
            ASSERT_EQ(PixelAt(image, x, y), fill) << x << ", " << y;
}

TEST(CanvasPan, LeftDragOnEmptyCanvasAndMiddleDragAnywhereMoveTheView) {
    ViewFixture f(GridPlan(12, 8));
    f.canvas->ZoomAt(1.0, QPointF(300, 225));
    const double x = f.canvas->OriginX();
    const double y = f.canvas->OriginY();
    // In a gap between two rows of cards (each row's gap runs 54 units down from a bottom).
    const double rowTop = 24 + 146 * std::ceil((y - 24) / 146);
    const double gapY = rowTop - 20 - y;
    ASSERT_GT(gapY, 0);
    f.Drag({300, gapY}, {200, gapY + 20}, Qt::LeftButton);
    EXPECT_NEAR(f.canvas->OriginX(), x + 100, 1e-9);
    EXPECT_NEAR(f.canvas->OriginY(), y - 20, 1e-9);
    EXPECT_TRUE(f.parent.selected.empty());

    // The middle button drags over a card too, and selects nothing.
    const NodeIndex inView = f.CardInView();
    ASSERT_GE(inView, 0);
    const CardRect &card = f.canvas->Plan().nodes[inView].cardRect;
    const QPointF onCard = f.Drawn({card.left + 10.0, card.top + 10.0});
    const double x2 = f.canvas->OriginX();
    f.Drag(onCard, onCard + QPointF(-50, 0), Qt::MiddleButton);
    EXPECT_NEAR(f.canvas->OriginX(), x2 + 50, 1e-9);
    EXPECT_TRUE(f.parent.selected.empty());

    // A left drag from a card moves nothing and, off the spot, selects nothing.
    const QPointF fromCard = f.Drawn({card.left + 10.0, card.top + 10.0});
    const double x4 = f.canvas->OriginX();
    f.Drag(fromCard, fromCard + QPointF(30, 10), Qt::LeftButton);
    EXPECT_EQ(f.canvas->OriginX(), x4);
    EXPECT_TRUE(f.parent.selected.empty());

    // A left click on a card still selects it, and moves nothing.
    const QPointF onCardNow = f.Drawn({card.left + 10.0, card.top + 10.0});
    const double x3 = f.canvas->OriginX();
    f.canvas->SetSelectedIndex(3);
    QTest::mouseClick(f.canvas, Qt::LeftButton, Qt::NoModifier, onCardNow.toPoint());
    EXPECT_EQ(f.parent.selected, std::vector<NodeIndex>{inView});
    EXPECT_EQ(f.canvas->OriginX(), x3);
}

TEST(CanvasPan, AtTheFitThePanStaysWithinTheBars) {
    ViewFixture f(WidePlan(40)); // at the 0.25 floor: wider than the view
    ASSERT_GT(f.canvas->ScrollRangeX().maxOffset, 0);
    f.Drag({300, 20}, {100, 20}, Qt::LeftButton);
    EXPECT_EQ(f.canvas->ScrollX(), 800);
    f.Drag({100, 20}, {600, 20}, Qt::LeftButton);
    EXPECT_EQ(f.canvas->ScrollX(), 0);
    EXPECT_EQ(f.canvas->OriginX(), 0.0);
    EXPECT_FALSE(f.canvas->IsUserZoomed());
    EXPECT_EQ(f.canvas->Scale(), 0.25);
}

TEST(CanvasKeys, ArrowsWalkTheSamplesTree) {
    ViewFixture f(ParseOrFail(SamplePlanText), {640, 700});
    f.canvas->setFocus(Qt::TabFocusReason);
    // Limit 0, then a chain down to Hash Join 6, whose children are 7 (the scan) and 8
    // (Hash); 9 is under Hash.
    struct Step {
        Qt::Key key;
        NodeIndex selected;
    };
    const Step steps[] = {
        {Qt::Key_Up, 0},    {Qt::Key_Left, 0}, {Qt::Key_Down, 1}, {Qt::Key_Down, 2},
        {Qt::Key_Down, 3},  {Qt::Key_Down, 4}, {Qt::Key_Down, 5}, {Qt::Key_Down, 6},
        {Qt::Key_Down, 7},  {Qt::Key_Down, 7}, {Qt::Key_Left, 7}, {Qt::Key_Right, 8},
        {Qt::Key_Right, 8}, {Qt::Key_Down, 9}, {Qt::Key_Up, 8},   {Qt::Key_Left, 7},
        {Qt::Key_Up, 6},    {Qt::Key_Home, 0},
    };
    std::vector<NodeIndex> told;
    for (const Step &step : steps) {
        QTest::keyClick(f.canvas, step.key);
        EXPECT_EQ(f.canvas->SelectedIndex(), step.selected) << step.key;
        told.push_back(step.selected);
    }
    // Every key tells the parent as a click does, even where the selection stays.
    EXPECT_EQ(f.parent.selected, told);
}

TEST(CanvasKeys, TheSelectedCardScrollsWhollyIntoView) {
    ViewFixture f(ParseOrFail(SamplePlanText), {640, 400});
    f.canvas->setFocus(Qt::TabFocusReason);
    f.canvas->ZoomToActualSize(); // the root in the middle, the rest below the view
    for (int i = 0; i < 9; ++i)
        QTest::keyClick(f.canvas, i == 7 ? Qt::Key_Right : Qt::Key_Down);
    ASSERT_EQ(f.canvas->SelectedIndex(), 9);
    const CardRect &card = f.canvas->Plan().nodes[9].cardRect;
    const QPointF topLeft = f.Drawn({double(card.left), double(card.top)});
    const QPointF bottomRight = f.Drawn({double(card.right), double(card.bottom)});
    EXPECT_GE(topLeft.x(), 0);
    EXPECT_GE(topLeft.y(), 0);
    EXPECT_LE(bottomRight.x(), 640);
    EXPECT_LE(bottomRight.y(), 400);
}

TEST(CanvasKeys, TheFocusFrameShowsOnceTheKeysAreInUse) {
    ViewFixture f(ParseOrFail(SamplePlanText), {640, 700});
    const QImage before = Render(*f.canvas);
    QTest::mouseClick(f.canvas, Qt::LeftButton, Qt::NoModifier, QPoint(600, 600));
    EXPECT_TRUE(f.canvas->hasFocus() || !f.parent.isActiveWindow());
    EXPECT_EQ(Render(*f.canvas), before); // a click alone draws no frame
    f.canvas->setFocus(Qt::TabFocusReason);
    if (f.canvas->hasFocus()) {
        EXPECT_NE(Render(*f.canvas), before);
    }
    EXPECT_EQ(f.canvas->focusPolicy(), Qt::StrongFocus);
}

TEST(CanvasNavigation, MovesFromNowhereLeadToTheRootAndEmptyPlansGoNowhere) {
    const ParsedPlan sample = ParseOrFail(SamplePlanText);
    for (TreeMove move : {TreeMove::Parent, TreeMove::FirstChild, TreeMove::NextSibling,
                          TreeMove::PreviousSibling, TreeMove::Root}) {
        EXPECT_EQ(NodeAfterMove(sample, -1, move), 0);
        EXPECT_EQ(NodeAfterMove(sample, 99, move), 0);
        EXPECT_EQ(NodeAfterMove(ParsedPlan{}, -1, move), -1);
    }
}

TEST(CanvasOverview, AppearsForATreeLargerThanTheViewAndAClickMovesTheView) {
    ViewFixture f(ParseOrFail(SamplePlanText), {640, 700});
    EXPECT_TRUE(f.canvas->OverviewRect().isEmpty()); // off by default
    f.canvas->SetOverviewEnabled(true);
    EXPECT_TRUE(f.canvas->OverviewRect().isEmpty()); // the whole tree is in view
    const QImage fitted = Render(*f.canvas);

    f.canvas->ZoomAt(2.0, QPointF(0, 0));
    const QRect overview = f.canvas->OverviewRect();
    ASSERT_FALSE(overview.isEmpty());
    EXPECT_LE(overview.width(), CanvasOverview::kMaxWidth);
    EXPECT_LE(overview.height(), CanvasOverview::kMaxHeight);
    EXPECT_TRUE(f.canvas->ClientRect().contains(overview));
    // The picture is there: the root's card, hottest of all, is drawn near its top.
    const QImage image = Render(*f.canvas);
    bool hot = false;
    for (int x = overview.left(); x <= overview.right(); ++x)
        for (int y = overview.top(); y < overview.top() + 10; ++y)
            hot = hot || image.pixel(x, y) == QColor(255, 207, 183).darker(115).rgb();
    EXPECT_TRUE(hot);

    // A click in its lower half brings the bottom of the tree into the middle of the view.
    const QPoint at(overview.center().x(), overview.top() + overview.height() * 3 / 4);
    QTest::mouseClick(f.canvas, Qt::LeftButton, Qt::NoModifier, at);
    const QPointF centre = f.canvas->ContentAt(QPointF(f.canvas->ClientRect().center()));
    EXPECT_NEAR(centre.y(), f.canvas->ContentHeight() * 0.75, 20);
    EXPECT_NEAR(centre.x(), f.canvas->ContentWidth() * 0.5, 20);
    EXPECT_TRUE(f.parent.selected.empty());

    // Back at the fit it goes away, and the paint is as it was.
    f.canvas->ZoomToFit();
    EXPECT_TRUE(f.canvas->OverviewRect().isEmpty());
    EXPECT_EQ(Render(*f.canvas), fitted);
}

// The overview's room shrinks with the canvas, its shape kept, and goes once its shorter
// side would be under 80 pixels; on a canvas of at least three times its full size it
// keeps that size.
TEST(CanvasOverview, ShrinksWithTheCanvasAndHidesWhenTooSmall) {
    struct Case {
        QSize client;
        QSize room; // empty: hidden
    };
    const Case cases[] = {
        {{1200, 900}, {180, 140}}, {{540, 420}, {180, 140}},
        {{702, 310}, {132, 103}}, // the canvas of a 1000 x 600 main window
        {{270, 900}, {}},         // half size, 90 x 70: under 80
        {{1000, 240}, {102, 80}},  {{1000, 239}, {}},
        {{100, 100}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.client.width() << "x" << c.client.height());
        const QSize room = CanvasOverview::Room(c.client);
        EXPECT_EQ(room, c.room);

        // On a canvas of that size, zoomed in so that the tree overflows it: the picture
        // fills its room along one side, or is not there.
        ViewFixture f(GridPlan(12, 8), c.client);
        f.canvas->SetOverviewEnabled(true);
        f.canvas->ZoomAt(2.0, QPointF(0, 0));
        const QRect overview = f.canvas->OverviewRect();
        if (room.isEmpty()) {
            EXPECT_TRUE(overview.isEmpty());
            continue;
        }
        EXPECT_TRUE(overview.width() == room.width() || overview.height() == room.height());
        EXPECT_LE(overview.width(), room.width());
        EXPECT_LE(overview.height(), room.height());
        // Its corner stays kInset pixels inside the client area's.
        const int inset = CanvasOverview::kInset + 1;
        EXPECT_EQ(overview.bottomRight(),
                  f.canvas->ClientRect().bottomRight() - QPoint(inset, inset));
    }
}

// A card shows its node's name on one line and cuts off what does not fit: there, and
// only there, the whole node line shows as a tip under the pointer.
TEST(CanvasTips, ACardThatCutsItsNameOffShowsTheWholeLine) {
    const std::u16string longName =
        u"Index Only Scan using rental_customer_id_rented_at_idx on public.rental_archive_2024 r";
    const ParsedPlan plan = PlanFromOutline(u"Hash Join\n  Seq Scan on t\n  " + longName + u"\n");
    const auto tipAt = [](CPlanCanvasCtrl &canvas, QPoint at) {
        QToolTip::hideText();
        (void)QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000);
        QHelpEvent help(QEvent::ToolTip, at, canvas.mapToGlobal(at));
        QCoreApplication::sendEvent(&canvas, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    struct Case {
        const char *what;
        double scale; // 0: the fit
        NodeIndex node;
        bool tip;
    };
    const Case cases[] = {
        {"a long name at the fit", 0, 2, true},
        {"a short name at the fit", 0, 1, false},
        {"the root's name at the fit", 0, 0, false},
        {"a short name zoomed out below the texts' scale", 0.2, 1, true},
        {"a long name zoomed in far", 4.0, 2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ViewFixture f(plan, {900, 500});
        ASSERT_EQ(f.canvas->Scale(), 1.0);
        if (c.scale > 0) {
            const CardRect &card = f.canvas->Plan().nodes[static_cast<size_t>(c.node)].cardRect;
            const QPointF centre =
                f.Drawn({(card.left + card.right) / 2.0, (card.top + card.bottom) / 2.0});
            f.canvas->ZoomAt(c.scale, centre);
        }
        const PlanNode &node = f.canvas->Plan().nodes[static_cast<size_t>(c.node)];
        const QPointF at = f.Drawn({node.cardRect.left + 20.0, node.cardRect.top + 20.0});
        ASSERT_EQ(f.canvas->Plan().nodes[static_cast<size_t>(c.node)].index, c.node);
        const QString tip = tipAt(*f.canvas, at.toPoint());
        if (c.tip)
            EXPECT_EQ(tip, Qt::convertFromPlainText(
                               QString::fromStdU16String(std::u16string(node.lineText()))));
        else
            EXPECT_TRUE(tip.isEmpty()) << tip.toStdString();
    }
    // Empty canvas between the cards shows nothing.
    ViewFixture f(plan, {900, 500});
    EXPECT_TRUE(tipAt(*f.canvas, QPoint(5, 5)).isEmpty());
}

} // namespace
} // namespace vendrel
