// The 表示 menu and the canvas's own moves in the main window: the scroll bars follow,
// the keys select in every view, the overview setting is remembered.
#include "window_test_support.h"

#include "mainwindow/CFindBox.h"
#include "textpane/CReportEdit.h"
#include "windowcore/scroll_model.h"

#include <QImage>
#include <QMenuBar>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vendrel {
namespace {

using test::MakeShownWindow;

// The view menu is the third in the menu bar. Separators count as entries, so the indices used in
// these tests include them.
QList<QAction *> ViewMenu(const COrvantaDlg &window) {
    return MainWindowTestAccess::MenuBar(window)->actions()[2]->menu()->actions();
}

// The bars show the canvas's ranges at its current scale.
void ExpectBarsFollow(const COrvantaDlg &window) {
    const ScrollRange x = MainWindowTestAccess::Canvas(window)->ScrollRangeX();
    const ScrollRange y = MainWindowTestAccess::Canvas(window)->ScrollRangeY();
    EXPECT_EQ(MainWindowTestAccess::HScrollBar(window)->pageStep(), x.page);
    EXPECT_EQ(MainWindowTestAccess::VScrollBar(window)->pageStep(), y.page);
    EXPECT_EQ(MainWindowTestAccess::HScrollBar(window)->maximum(), x.maxOffset);
    EXPECT_EQ(MainWindowTestAccess::VScrollBar(window)->maximum(), y.maxOffset);
    // The canvas's offset may lie outside the range that a bar can show. The bar then rests at the
    // nearer end: an offset of -50 gives 0.
    EXPECT_EQ(MainWindowTestAccess::HScrollBar(window)->value(),
              std::clamp(MainWindowTestAccess::Canvas(window)->ScrollX(), 0, x.maxOffset));
    EXPECT_EQ(MainWindowTestAccess::VScrollBar(window)->value(),
              std::clamp(MainWindowTestAccess::Canvas(window)->ScrollY(), 0, y.maxOffset));
}

TEST(ViewMenu, EntriesAndShortcuts) {
    COrvantaDlg window;
    const QList<QAction *> view = ViewMenu(window);
    // Asserted because every line below indexes into the list.
    ASSERT_EQ(view.size(), 10);
    EXPECT_EQ(view[0]->text(), QStringLiteral("拡大(&I)\tCtrl++"));
    // Two shortcuts for one entry: on many keyboards plus is the shifted equals key, so Ctrl with
    // the unshifted key has to work too.
    EXPECT_EQ(view[0]->shortcuts(), (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Equal),
                                                         QKeySequence(Qt::CTRL | Qt::Key_Plus)}));
    EXPECT_EQ(view[1]->text(), QStringLiteral("縮小(&O)\tCtrl+-"));
    EXPECT_EQ(view[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Minus));
    EXPECT_EQ(view[2]->text(), QStringLiteral("全体を表示(&F)\tCtrl+0"));
    EXPECT_EQ(view[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));
    EXPECT_EQ(view[3]->text(), QStringLiteral("実寸(&A)\tCtrl+1"));
    EXPECT_EQ(view[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_1));
    EXPECT_TRUE(view[4]->isSeparator());
    EXPECT_EQ(view[5]->text(), QStringLiteral("概観を表示(&V)"));
    EXPECT_TRUE(view[5]->isCheckable());
    EXPECT_EQ(view[6]->text(), QStringLiteral("色分け(&H)"));
    EXPECT_NE(view[6]->menu(), nullptr);
    EXPECT_TRUE(view[7]->isSeparator());
    EXPECT_EQ(view[8]->text(), QStringLiteral("ノード一覧(&N)\tCtrl+T"));
    EXPECT_EQ(view[8]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    EXPECT_EQ(view[9]->text(), QStringLiteral("統計と概要(&S)\tCtrl+Shift+T"));
    EXPECT_EQ(view[9]->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
}

TEST(ViewMenu, ZoomKeysMoveTheCanvasAndTheBarsFollow) {
    auto window = MakeShownWindow(900, 700);
    window->OnSample();
    // Shortcuts reach a window only while it is active, so the test waits for that before it sends
    // keys.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    CPlanCanvasCtrl &canvas = *MainWindowTestAccess::Canvas(*window);
    const double fit = canvas.Scale();
    // The fitted scale has to differ from 1.0, or Ctrl+0 and Ctrl+1 could not be told apart below.
    ASSERT_LT(fit, 1.0);
    ExpectBarsFollow(*window);

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        double scale; // 0: the fit
    };
    const Step steps[] = {
        {Qt::Key_Equal, Qt::ControlModifier, fit * 1.25},
        {Qt::Key_Plus, Qt::ControlModifier, fit * 1.25 * 1.25},
        {Qt::Key_Minus, Qt::ControlModifier, fit * 1.25},
        {Qt::Key_0, Qt::ControlModifier, 0},
        {Qt::Key_1, Qt::ControlModifier, 1.0},
        {Qt::Key_Equal, Qt::ControlModifier, 1.25},
        {Qt::Key_0, Qt::ControlModifier, 0},
    };
    // The steps build on each other: 1.25 and then 1.5625 times the fit, back to 1.25 times, the
    // fit, 1.0, 1.25, and the fit again.
    for (const Step &step : steps) {
        // The keys go to the tree, not the canvas, so the window's shortcuts are what is being
        // tested.
        QTest::keyClick(MainWindowTestAccess::Tree(*window), step.key, step.mods);
        EXPECT_DOUBLE_EQ(canvas.Scale(), step.scale == 0 ? fit : step.scale) << step.key;
        // Only the fit counts as not zoomed by the user. An actual size of 1.0 is still the user's
        // choice.
        EXPECT_EQ(canvas.IsUserZoomed(), step.scale != 0) << step.key;
        ExpectBarsFollow(*window);
    }

    // A zoomed view is scrolled by its bars at its own scale.
    QTest::keyClick(MainWindowTestAccess::Tree(*window), Qt::Key_1, Qt::ControlModifier);
    MainWindowTestAccess::VScrollBar(*window)->triggerAction(QAbstractSlider::SliderPageStepAdd);
    ExpectBarsFollow(*window);
    // At scale 1 a plan unit is a pixel, so a page equals the height of the client area.
    EXPECT_EQ(canvas.ScrollRangeY().page, canvas.ClientRect().height());
}

// On a 1000 x 600 window: Ctrl+1 on the root, whose centring would put the view above the
// tree, and a click at the foot of the overview leave the view where the bars show it, so
// that the first arrow click moves it by one line; the overview has room there, shrunk.
TEST(ViewMenu, ActualSizeAndTheOverviewLeaveTheBarsInStep) {
    auto window = MakeShownWindow();
    window->resize(1000, 600);
    window->OnSample();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    CPlanCanvasCtrl &canvas = *MainWindowTestAccess::Canvas(*window);
    // Turned on here so that the test does not depend on the stored setting.
    canvas.SetOverviewEnabled(true);

    QTest::keyClick(MainWindowTestAccess::Tree(*window), Qt::Key_1, Qt::ControlModifier);
    ASSERT_EQ(canvas.Scale(), 1.0);
    ExpectBarsFollow(*window);
    // ExpectBarsFollow clamps the offset before comparing, so a view above the tree would pass it.
    // Comparing the raw origin with the bar catches that case.
    EXPECT_EQ(canvas.OriginY(), MainWindowTestAccess::VScrollBar(*window)->value());
    MainWindowTestAccess::VScrollBar(*window)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // Holds only if both started at 0. With the view at -50 and the bar at 0, the first step would
    // move the view by more than a line.
    EXPECT_EQ(canvas.OriginY(), kScrollLineStep);
    EXPECT_EQ(MainWindowTestAccess::VScrollBar(*window)->value(), kScrollLineStep);

    const QRect overview = canvas.OverviewRect();
    ASSERT_FALSE(overview.isEmpty());
    EXPECT_LT(overview.height(), CanvasOverview::kMaxHeight);
    // QRect::bottom is the last row inside the rectangle, so the click still hits the overview.
    // Centring on that point would take the view past the end of the tree; it has to stop at the
    // highest offset.
    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::NoModifier,
                      QPoint(overview.center().x(), overview.bottom()));
    ExpectBarsFollow(*window);
    const int bottom = canvas.ScrollRangeY().maxOffset;
    EXPECT_EQ(canvas.OriginY(), bottom);
    EXPECT_EQ(MainWindowTestAccess::VScrollBar(*window)->value(), bottom);
    MainWindowTestAccess::VScrollBar(*window)->triggerAction(QAbstractSlider::SliderSingleStepSub);
    // One line back from the end, the mirror image of the step down from the top.
    EXPECT_EQ(canvas.OriginY(), bottom - kScrollLineStep);
    EXPECT_EQ(MainWindowTestAccess::VScrollBar(*window)->value(), bottom - kScrollLineStep);
}

TEST(ViewMenu, ArrowKeysOnTheCanvasSelectInEveryView) {
    auto window = MakeShownWindow(900, 700);
    window->OnSample();
    MainWindowTestAccess::Canvas(*window)->setFocus(Qt::TabFocusReason);
    // Down goes from the root to its child, node 1, which is the sample's Sort. The tree and the
    // report must follow a selection made by key in the canvas.
    QTest::keyClick(MainWindowTestAccess::Canvas(*window), Qt::Key_Down);
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->SelectedIndex(), 1);
    EXPECT_EQ(MainWindowTestAccess::TreeModel(*window)->NodeOfIndex(
                  MainWindowTestAccess::Tree(*window)->currentIndex()),
              1);
    const QString report =
        QString::fromStdU16String(MainWindowTestAccess::DetailEdit(*window)->GetWindowText());
    EXPECT_TRUE(report.contains(QStringLiteral("Sort"))) << report.toStdString();
    QTest::keyClick(MainWindowTestAccess::Canvas(*window), Qt::Key_Home);
    EXPECT_EQ(MainWindowTestAccess::TreeModel(*window)->NodeOfIndex(
                  MainWindowTestAccess::Tree(*window)->currentIndex()),
              0);
}

TEST(ViewMenu, FindScrollsAZoomedCanvasToTheWholeMatch) {
    auto window = MakeShownWindow(900, 700);
    window->OnSample();
    CPlanCanvasCtrl &canvas = *MainWindowTestAccess::Canvas(*window);
    // At twice the size only part of the plan is visible, so the match has to be scrolled to.
    canvas.ZoomAt(2.0, QPointF(1, 1));
    // The find box does not exist until find is first used, so this comes before the keys are sent
    // to it.
    window->OnFind();
    QTest::keyClicks(MainWindowTestAccess::FindBox(*window), QStringLiteral("public.book"));
    QTest::keyClick(MainWindowTestAccess::FindBox(*window), Qt::Key_Return);
    ASSERT_EQ(canvas.SelectedIndex(), 9); // Seq Scan on public.book b (280, 1192, 510, 1284)
    EXPECT_EQ(canvas.Scale(), 2.0);
    const QRect client = canvas.ClientRect();
    // Maps the card's corners to client pixels: subtract the origin, then multiply by the scale.
    // With an origin x of 200, the edges 280 and 510 land at 160 and 620. Checking both corners
    // shows that the whole 460 x 184 pixel card is visible.
    const QPointF topLeft = QPointF(280 - canvas.OriginX(), 1192 - canvas.OriginY()) * 2.0;
    const QPointF bottomRight = QPointF(510 - canvas.OriginX(), 1284 - canvas.OriginY()) * 2.0;
    EXPECT_GE(topLeft.x(), 0);
    EXPECT_GE(topLeft.y(), 0);
    EXPECT_LE(bottomRight.x(), client.width());
    EXPECT_LE(bottomRight.y(), client.height());
    ExpectBarsFollow(*window);
}

TEST(ViewMenu, ThePictureStaysAtItsNaturalSizeWhenZoomed) {
    auto window = MakeShownWindow(900, 700);
    window->OnSample();
    MainWindowTestAccess::Canvas(*window)->ZoomAt(3.0, QPointF(100, 100));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("plan.png"));
    ASSERT_TRUE(window->SavePicture(path));
    // The sample's right and bottom card edges, 510 and 1284, plus a margin of 24 each. At the
    // canvas's scale of 3 the picture would be 1602 x 3924.
    EXPECT_EQ(QImage(path).size(), QSize(534, 1308));
    // Saving must also leave the view's zoom as it was.
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->Scale(), 3.0);
}

TEST(ViewMenu, TheOverviewSettingIsRemembered) {
    // The settings go to a folder of the test's own, not to the user's.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Affects only QSettings objects made afterwards, so it has to come before the first window is
    // constructed.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    {
        // The first window lives in its own block and is gone before the second is built, so the
        // setting can reach the second only through the stored file.
        COrvantaDlg window;
        QAction *overview = ViewMenu(window)[5];
        EXPECT_TRUE(overview->isChecked()); // on until turned off
        EXPECT_TRUE(MainWindowTestAccess::Canvas(window)->IsOverviewEnabled());
        overview->trigger();
        EXPECT_FALSE(MainWindowTestAccess::Canvas(window)->IsOverviewEnabled());
    }
    {
        COrvantaDlg window;
        // The menu's check mark and the canvas are checked separately, because both have to take
        // up the stored value.
        EXPECT_FALSE(ViewMenu(window)[5]->isChecked());
        EXPECT_FALSE(MainWindowTestAccess::Canvas(window)->IsOverviewEnabled());
    }
    // The path is global to the process. It is set back so that later tests do not use the
    // temporary folder, which is deleted when dir goes out of scope.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

} // namespace
} // namespace vendrel
