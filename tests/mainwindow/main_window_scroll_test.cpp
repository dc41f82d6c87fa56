// The canvas's scroll bars: every way of moving a bar moves the view with it, and the
// wheel moves neither.
#include "mainwindow/COrvantaDlg.h"

#include "plan/sample_plan.h"
#include "tests/canvas/canvas_test_access.h"
#include "window_test_support.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

// A window whose canvas client area is 400 x 500 pixels at scale 1, with content of
// 1000 x 2000 units: both bars enabled, offsets 0..600 and 0..1500.
std::unique_ptr<COrvantaDlg> ScrollableWindow() {
    auto window = MakeShownWindow(700, 803);
    // Sets the content size without loading a plan. The bars learn of it only through
    // UpdateScrollBars, so that call has to come second. The highest offsets are 1000 - 400 = 600
    // and 2000 - 500 = 1500.
    CanvasTestAccess::SetContentSize(*MainWindowTestAccess::Canvas(*window), 1000, 2000);
    window->UpdateScrollBars();
    return window;
}

// Picks the canvas offset that belongs to the bar. Any bar other than the horizontal one counts as
// the vertical one.
int32_t Offset(const COrvantaDlg &window, const QScrollBar *bar) {
    return bar == MainWindowTestAccess::HScrollBar(window)
               ? MainWindowTestAccess::Canvas(window)->ScrollX()
               : MainWindowTestAccess::Canvas(window)->ScrollY();
}

// Opens the bar's context menu at `at` (bar coordinates) and chooses entry `entry`
// (counting separators), as a user would.
void ChooseFromContextMenu(QScrollBar *bar, QPoint at, int entry) {
    // A failed ASSERT inside the lambda leaves only the lambda. The flag then stays false and the
    // check at the end reports it in the calling test.
    bool chosen = false;
    // Queued before the menu opens, because the menu runs its own event loop inside sendEvent. The
    // timer fires in that loop, while the captured locals are still alive.
    QTimer::singleShot(0, bar, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        ASSERT_GT(menu->actions().size(), entry);
        menu->setActiveAction(menu->actions()[entry]);
        QTest::keyClick(menu, Qt::Key_Return);
        chosen = true;
    });
    // Carries the point in bar and in screen coordinates; "Scroll here" depends on where the menu
    // was opened.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
    QApplication::sendEvent(bar, &event);
    EXPECT_TRUE(chosen);
}

// The entries of a scroll bar's context menu, separators counted.
constexpr int kScrollHere = 0;
// Separators sit at 1 and 4, and page up at 5. Both bars use the same order, with left and right
// in place of top and bottom.
constexpr int kToTop = 2;
constexpr int kToBottom = 3;
constexpr int kPageDown = 6;

} // namespace

TEST(ScrollBars, TheWheelOverEitherBarMovesNothing) {
    auto window = ScrollableWindow();
    for (QScrollBar *bar :
         {MainWindowTestAccess::HScrollBar(*window), MainWindowTestAccess::VScrollBar(*window)}) {
        // A page step first leaves room in both directions, 400 of 600 and 500 of 1500, so a wheel
        // turn either way could show.
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        const int before = bar->value();
        ASSERT_GT(before, 0);
        // One notch down, one up and one sideways.
        for (const QPoint delta : {QPoint(0, -120), QPoint(0, 120), QPoint(-120, 0)}) {
            const QPointF at(bar->width() / 2.0, bar->height() / 2.0);
            QWheelEvent wheel(at, bar->mapToGlobal(at), QPoint(), delta, Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(bar, &wheel);
            EXPECT_EQ(bar->value(), before);
            EXPECT_EQ(Offset(*window, bar), before);
        }
    }
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ScrollX(), 400);
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ScrollY(), 500);
}

TEST(ScrollBars, ContextMenuEntriesMoveTheViewWithTheBar) {
    auto window = ScrollableWindow();
    for (QScrollBar *bar :
         {MainWindowTestAccess::HScrollBar(*window), MainWindowTestAccess::VScrollBar(*window)}) {
        // Only labels the failure messages with the bar they belong to.
        const bool horizontal = bar == MainWindowTestAccess::HScrollBar(*window);
        const int highest = bar->maximum();
        // "Scroll here" in the middle of the bar puts the thumb (and the view) between the ends.
        ChooseFromContextMenu(bar, QPoint(bar->width() / 2, bar->height() / 2), kScrollHere);
        EXPECT_GT(bar->value(), 0) << horizontal;
        EXPECT_LT(bar->value(), highest) << horizontal;
        EXPECT_EQ(Offset(*window, bar), bar->value()) << horizontal;

        // The point does not matter for these entries. Their order does: going to the end first
        // gives the way back to 0 some distance, and a page down from 0 lands exactly on the page
        // step.
        ChooseFromContextMenu(bar, QPoint(2, 2), kToBottom);
        EXPECT_EQ(bar->value(), highest);
        EXPECT_EQ(Offset(*window, bar), highest);
        ChooseFromContextMenu(bar, QPoint(2, 2), kToTop);
        EXPECT_EQ(bar->value(), 0);
        EXPECT_EQ(Offset(*window, bar), 0);
        ChooseFromContextMenu(bar, QPoint(2, 2), kPageDown);
        EXPECT_EQ(bar->value(), bar->pageStep());
        EXPECT_EQ(Offset(*window, bar), bar->pageStep());
    }
}

TEST(ScrollBars, KeysOnAFocusedBarMoveTheViewWithIt) {
    auto window = ScrollableWindow();
    QScrollBar *v = MainWindowTestAccess::VScrollBar(*window);
    v->setFocus();
    struct Case {
        Qt::Key key;
        int32_t expected;
    };
    // Each key starts from where the one before left the bar: 0 + 24 = 24, 24 + 500 = 524, the end
    // at 1500, 1500 - 24 = 1476, 1476 - 500 = 976, then 0.
    const Case cases[] = {{Qt::Key_Down, 24}, {Qt::Key_PageDown, 524}, {Qt::Key_End, 1500},
                          {Qt::Key_Up, 1476}, {Qt::Key_PageUp, 976},   {Qt::Key_Home, 0}};
    for (const Case &c : cases) {
        QTest::keyClick(v, c.key);
        EXPECT_EQ(v->value(), c.expected) << c.key;
        EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ScrollY(), c.expected) << c.key;
    }
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ScrollX(), 0);
}

TEST(ScrollBars, ALoadThatResetsTheViewResetsTheBarsWithoutMovingTheViewAgain) {
    auto window = MakeShownWindow(700, 500);
    LoadText(*window, SamplePlanText);
    QScrollBar *v = MainWindowTestAccess::VScrollBar(*window);
    ASSERT_TRUE(v->isEnabled());
    v->triggerAction(QAbstractSlider::SliderToMaximum);
    ASSERT_GT(MainWindowTestAccess::Canvas(*window)->ScrollY(), 0);
    // Loading the same text keeps the ranges as they were, so a bar at 0 comes from the reset and
    // not from a shrunken range.
    LoadText(*window, SamplePlanText);
    EXPECT_EQ(v->value(), 0);
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ScrollY(), 0);
}
