// The main window's texts, menu, layout, scroll bars and closing rules.
#include "mainwindow/COrvantaDlg.h"

#include "mainwindow/control_ids.h"
#include "plan/sample_plan.h"
#include "platform/dialog_units.h"
#include "tests/canvas/canvas_test_access.h"
#include "textpane/CReportEdit.h"
#include "window_test_support.h"
#include "windowcore/scroll_model.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace vendrel;
using namespace vendrel::test;

namespace {

// The start text of the status line. The start-state test expects it, and the Enter and Escape
// test expects it again at the end, where any command that wrote a status would have replaced it.
const char16_t kHint[] = u"解析ボタンで EXPLAIN テキストを貼り付けるか、ファイルを開いてください。";

// Lets expectations be written as u"" literals. QString::fromUtf16 without a length reads up to
// the terminating zero, so a text with a zero inside would be cut there.
QString Q(const char16_t *text) {
    return QString::fromUtf16(text);
}

// Gives the empty canvas a content size directly; without a plan the scale stays 1.0, so
// a page is exactly the canvas width or height in pixels.
void SetContent(COrvantaDlg &window, int32_t width, int32_t height) {
    // The size has to be in place before UpdateScrollBars runs, because ranges, pages and enabled
    // states are checked against the new content straight after this helper returns.
    CanvasTestAccess::SetContentSize(*MainWindowTestAccess::Canvas(window), width, height);
    window.UpdateScrollBars();
}

} // namespace

TEST(MainWindow, TitleTextsIconAndStartState) {
    // The window is built but not shown, so what follows is the state that the constructor alone
    // leaves behind.
    COrvantaDlg window;
    EXPECT_EQ(window.windowTitle(), Q(u"Vendrel"));
    EXPECT_EQ(MainWindowTestAccess::OpenButton(window)->text(), Q(u"開く..."));
    EXPECT_EQ(MainWindowTestAccess::SampleButton(window)->text(), Q(u"サンプル"));
    EXPECT_EQ(MainWindowTestAccess::ParseButton(window)->text(), Q(u"解析"));
    EXPECT_EQ(MainWindowTestAccess::StatusText(window)->text(), Q(kHint));
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_FALSE(MainWindowTestAccess::Icon(window).pixmap(32, 32).isNull());
    EXPECT_FALSE(MainWindowTestAccess::Icon(window).pixmap(16, 16).isNull());

    EXPECT_EQ(MainWindowTestAccess::Tree(window)->model()->rowCount(), 0);
    EXPECT_TRUE(MainWindowTestAccess::DetailEdit(window)->GetWindowText().empty());
    EXPECT_TRUE(MainWindowTestAccess::AssessmentEdit(window)->GetWindowText().empty());
    EXPECT_TRUE(MainWindowTestAccess::RawEdit(window)->GetWindowText().empty());
    // Plan() is dereferenced before any load, so it must already point to a plan; an empty one has
    // a root index of -1, while a loaded one has its root at 0.
    EXPECT_EQ(window.Plan()->rootIndex, -1);
    EXPECT_FALSE(MainWindowTestAccess::HScrollBar(window)->isEnabled());
    EXPECT_FALSE(MainWindowTestAccess::VScrollBar(window)->isEnabled());

    // The template's 980 x 700 dialog units, kept within the screen.
    const QSize expected = DialogUnits().Size(980, 700).boundedTo(
        QGuiApplication::primaryScreen()->availableGeometry().size());
    // boundedTo takes the smaller width and the smaller height separately, so on a small screen
    // one side can be cut while the other keeps the template's size.
    EXPECT_EQ(window.size(), expected);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
}

TEST(MainWindow, ControlsCarryTheirNumbersInTabOrder) {
    COrvantaDlg window;
    // The two arrays run in parallel: ids[i] belongs to expected[i], and their common order is
    // also the expected tab order. A new control has to go into both at the same position.
    const int ids[] = {IDC_OPEN_BUTTON,     IDC_SAMPLE_BUTTON, IDC_PARSE_BUTTON, IDC_PLAN_TREE,
                       IDC_PLAN_CANVAS,     IDC_VSCROLL,       IDC_HSCROLL,      IDC_DETAIL_EDIT,
                       IDC_ASSESSMENT_EDIT, IDC_RAW_EDIT,      IDC_STATUS_TEXT};
    const QWidget *expected[] = {
        MainWindowTestAccess::OpenButton(window),     MainWindowTestAccess::SampleButton(window),
        MainWindowTestAccess::ParseButton(window),    MainWindowTestAccess::Tree(window),
        MainWindowTestAccess::Canvas(window),         MainWindowTestAccess::VScrollBar(window),
        MainWindowTestAccess::HScrollBar(window),     MainWindowTestAccess::DetailEdit(window),
        MainWindowTestAccess::AssessmentEdit(window), MainWindowTestAccess::RawEdit(window),
        MainWindowTestAccess::StatusText(window)};
    for (size_t i = 0; i < std::size(ids); ++i)
        EXPECT_EQ(window.GetDlgItem(ids[i]), expected[i]) << ids[i];
    // A number that none of the controls above carries gives null, not a neighbouring control.
    EXPECT_EQ(window.GetDlgItem(1003), nullptr);

    // The focus chain follows the template order of the controls that take focus.
    std::vector<int> chain;
    // The focus chain is a ring, so the walk starts at the Open button and ends when it comes back
    // to it. The test stands at the bottom of the loop because start and end are the same widget;
    // tested at the top, it would stop before the first step.
    QWidget *w = MainWindowTestAccess::OpenButton(window);
    do {
        const QVariant id = w->property(kControlIdProperty);
        // The ring also holds widgets without a control number, for which property() returns an
        // invalid QVariant. They are passed over, as are numbered controls that refuse focus.
        if (id.isValid() && w->focusPolicy() != Qt::NoFocus)
            chain.push_back(id.toInt());
        w = w->nextInFocusChain();
    } while (w != MainWindowTestAccess::OpenButton(window));
    // Filtered by the same focus policy as the chain, so the comparison proves the order but not
    // which controls take focus. The two counts after it pin that down for two of them: the
    // vertical bar is a tab stop exactly once, and the raw text edit is not one.
    std::vector<int> focusable;
    for (size_t i = 0; i < std::size(ids); ++i)
        if (expected[i]->focusPolicy() != Qt::NoFocus)
            focusable.push_back(ids[i]);
    EXPECT_EQ(chain, focusable);
    EXPECT_EQ(std::count(chain.begin(), chain.end(), IDC_VSCROLL), 1);
    EXPECT_EQ(std::count(chain.begin(), chain.end(), IDC_RAW_EDIT), 0);
}

TEST(MainWindow, MenuBar) {
    COrvantaDlg window;
    // The menus are checked by position, so the sizes are asserted first: a missing entry then
    // ends the test before an index runs past the list.
    const QList<QAction *> menus = MainWindowTestAccess::MenuBar(window)->actions();
    ASSERT_EQ(menus.size(), 4);
    EXPECT_EQ(menus[0]->text(), Q(u"ファイル(&F)"));
    EXPECT_EQ(menus[1]->text(), Q(u"編集(&E)"));
    EXPECT_EQ(menus[2]->text(), Q(u"表示(&V)"));
    EXPECT_EQ(menus[3]->text(), Q(u"ヘルプ(&H)"));

    const QList<QAction *> file = menus[0]->menu()->actions();
    ASSERT_EQ(file.size(), 5);
    EXPECT_EQ(file[0]->text(), Q(u"開く(&O)..."));
    EXPECT_EQ(file[0]->data().toInt(), ID_FILE_OPEN);
    EXPECT_EQ(file[1]->text(), Q(u"比較(&C)..."));
    // The part after the tab is only what the menu shows beside the entry; the key itself works
    // through shortcut(). Both are checked because one can change without the other.
    EXPECT_EQ(file[2]->text(), Q(u"画像として保存(&S)...\tCtrl+S"));
    EXPECT_EQ(file[2]->data().toInt(), ID_FILE_SAVE_PICTURE);
    EXPECT_EQ(file[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_TRUE(file[3]->isSeparator());
    EXPECT_EQ(file[4]->text(), Q(u"終了"));
    EXPECT_EQ(file[4]->data().toInt(), ID_FILE_EXIT);

    const QList<QAction *> edit = menus[1]->menu()->actions();
    ASSERT_EQ(edit.size(), 3);
    EXPECT_EQ(edit[0]->text(), Q(u"検索(&F)...\tCtrl+F"));
    EXPECT_EQ(edit[0]->data().toInt(), ID_EDIT_FIND);
    EXPECT_EQ(edit[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_EQ(edit[1]->text(), Q(u"次を検索(&N)\tF3"));
    EXPECT_EQ(edit[1]->data().toInt(), ID_EDIT_FIND_NEXT);
    EXPECT_EQ(edit[1]->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(edit[2]->text(), Q(u"前を検索(&P)\tShift+F3"));
    EXPECT_EQ(edit[2]->data().toInt(), ID_EDIT_FIND_PREVIOUS);
    EXPECT_EQ(edit[2]->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F3));

    const QList<QAction *> help = menus[3]->menu()->actions();
    ASSERT_EQ(help.size(), 1);
    EXPECT_EQ(help[0]->text(), Q(u"バージョン情報(&A)"));
    EXPECT_EQ(help[0]->data().toInt(), ID_HELP_ABOUT);
    // No plan is loaded here, so these entries must be enabled even when there is nothing to save
    // or search.
    for (QAction *item : file + edit + help)
        EXPECT_TRUE(item->isEnabled());
}

TEST(MainWindow, LayoutOfA1200x800ClientArea) {
    auto window = MakeShownWindow(1200, 800);
    ASSERT_EQ(window->ClientSize(), QSize(1200, 800));
    // Client coordinates start below the menu bar, so the rectangles further down do not depend on
    // how tall the style makes it.
    EXPECT_EQ(window->ClientOrigin(), QPoint(0, MainWindowTestAccess::MenuBar(*window)->height()));
    EXPECT_GT(MainWindowTestAccess::MenuBar(*window)->height(), 0);
    EXPECT_EQ(MainWindowTestAccess::MenuBar(*window)->geometry(),
              QRect(0, 0, 1200, window->ClientOrigin().y()));

    const COrvantaDlg &w = *window;
    // The buttons are laid out from the right edge with a margin of 12 and gaps of 8: 1094 + 94 =
    // 1188 = 1200 - 12, and 992 + 94 + 8 = 1094.
    EXPECT_EQ(ClientRect(w, MainWindowTestAccess::OpenButton(w)), QRect(890, 12, 94, 28));
    EXPECT_EQ(ClientRect(w, MainWindowTestAccess::SampleButton(w)), QRect(992, 12, 94, 28));
    EXPECT_EQ(ClientRect(w, MainWindowTestAccess::ParseButton(w)), QRect(1094, 12, 94, 28));
    EXPECT_EQ(ClientRect(w, MainWindowTestAccess::StatusText(w)), QRect(12, 762, 1176, 26));
    // The tree is as tall as the canvas and its horizontal bar together: 500 + 16 = 516. Across,
    // 12 + 294 + 8 = 314 is where the canvas starts, and 314 + 858 + 16 = 1188 brings the vertical
    // bar to the right margin.
    EXPECT_EQ(ClientRect(w, MainWindowTestAccess::Tree(w)), QRect(12, 52, 294, 516));
    EXPECT_EQ(ClientRect(w, MainWindowTestAccess::Canvas(w)), QRect(314, 52, 858, 500));
    EXPECT_EQ(ClientRect(w, MainWindowTestAccess::VScrollBar(w)), QRect(1172, 52, 16, 500));
    EXPECT_EQ(ClientRect(w, MainWindowTestAccess::HScrollBar(w)), QRect(314, 552, 858, 16));
    // The lower row starts 8 below the tree (52 + 516 + 8 = 576) and ends at 750, 12 above the
    // status line. The two edits share its width: 12 + 700 + 8 = 720, and 720 + 468 = 1188.
    EXPECT_EQ(ClientRect(w, MainWindowTestAccess::DetailEdit(w)), QRect(12, 576, 700, 174));
    EXPECT_EQ(ClientRect(w, MainWindowTestAccess::AssessmentEdit(w)), QRect(720, 576, 468, 174));

    EXPECT_TRUE(MainWindowTestAccess::Tree(w)->isVisible());
    EXPECT_TRUE(MainWindowTestAccess::Canvas(w)->isVisible());
    EXPECT_TRUE(MainWindowTestAccess::VScrollBar(w)->isVisible());
    EXPECT_TRUE(MainWindowTestAccess::HScrollBar(w)->isVisible());
    EXPECT_TRUE(MainWindowTestAccess::DetailEdit(w)->isVisible());
    EXPECT_TRUE(MainWindowTestAccess::AssessmentEdit(w)->isVisible());
    // The raw text edit is a store for the loaded text and stays hidden, which is why it has no
    // rectangle above.
    EXPECT_FALSE(MainWindowTestAccess::RawEdit(w)->isVisible());
    EXPECT_TRUE(MainWindowTestAccess::StatusText(w)->isVisible());
}

// The canvas is a bordered control: a 1-pixel frame, and fit and pages from the area
// inside it (856 x 498 of the 858 x 500 control).
TEST(MainWindow, CanvasFitsAndPagesInsideItsFrame) {
    auto window = MakeShownWindow(1200, 800);
    LoadText(*window, SamplePlanText);
    const CPlanCanvasCtrl &canvas = *MainWindowTestAccess::Canvas(*window);
    ASSERT_EQ(canvas.size(), QSize(858, 500));
    // The frame takes 2 pixels from each dimension, and the fit leaves another 16 free: 856 - 16 =
    // 840 and 498 - 16 = 482. The height is the tighter side, about 0.37 against 1.57.
    EXPECT_EQ(canvas.ClientRect(), QRect(1, 1, 856, 498));
    // The sample's 534 x 1308 content: s = min(840 / 534, 482 / 1308).
    EXPECT_DOUBLE_EQ(canvas.Scale(), 482.0 / 1308.0);
    // Pages are in content units, so the pixel length is divided by the scale and the fraction
    // dropped: 498 / 0.3685 gives 1351 and 856 / 0.3685 gives 2322. Both exceed the 1308 x 534
    // content, as they must once it is fitted.
    EXPECT_EQ(MainWindowTestAccess::VScrollBar(*window)->pageStep(),
              static_cast<int>(498 / (482.0 / 1308.0)));
    EXPECT_EQ(MainWindowTestAccess::HScrollBar(*window)->pageStep(),
              static_cast<int>(856 / (482.0 / 1308.0)));

    // The frame: every outermost pixel in one colour, the same as the tree's frame; inside
    // it the canvas background.
    MainWindowTestAccess::Canvas(*window)->grab(); // lays out and paints once
    const QImage image = MainWindowTestAccess::Canvas(*window)->grab().toImage().convertToFormat(
        QImage::Format_RGB32);
    const QImage tree =
        MainWindowTestAccess::Tree(*window)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb frame = image.pixel(0, 0);
    // The tree is sampled halfway down its left edge, away from its corners.
    EXPECT_EQ(frame, tree.pixel(0, tree.height() / 2));
    // Without this check a canvas with no frame at all could pass the loops below, since its
    // outermost pixels would all share the background colour.
    EXPECT_NE(frame, QColor(244, 245, 247).rgb());
    for (int x = 0; x < image.width(); ++x) {
        ASSERT_EQ(image.pixel(x, 0), frame) << x;
        ASSERT_EQ(image.pixel(x, image.height() - 1), frame) << x;
    }
    for (int y = 0; y < image.height(); ++y) {
        ASSERT_EQ(image.pixel(0, y), frame) << y;
        ASSERT_EQ(image.pixel(image.width() - 1, y), frame) << y;
    }
    EXPECT_EQ(image.pixel(1, 1), QColor(244, 245, 247).rgb());
    // The last pixel inside the frame: 858 - 2 = 856 across and 500 - 2 = 498 down. With (1, 1) it
    // shows that the frame is just one pixel thick at both corners.
    EXPECT_EQ(image.pixel(856, 498), QColor(244, 245, 247).rgb());
}

TEST(MainWindow, NarrowAndShortWindowsKeepTheMinimumPanes) {
    auto window = MakeShownWindow(700, 500);
    ASSERT_EQ(window->ClientSize(), QSize(700, 500));
    // The tree stops shrinking at 250 wide, and the lower row at 140 high. The canvas takes what
    // is left: 12 + 250 + 8 = 270, and 270 + 402 + 16 = 688 = 700 - 12.
    EXPECT_EQ(ClientRect(*window, MainWindowTestAccess::Tree(*window)), QRect(12, 52, 250, 250));
    EXPECT_EQ(ClientRect(*window, MainWindowTestAccess::Canvas(*window)), QRect(270, 52, 402, 234));
    EXPECT_EQ(ClientRect(*window, MainWindowTestAccess::DetailEdit(*window)),
              QRect(12, 310, 400, 140));
    EXPECT_EQ(ClientRect(*window, MainWindowTestAccess::AssessmentEdit(*window)),
              QRect(420, 310, 268, 140));
    EXPECT_EQ(ClientRect(*window, MainWindowTestAccess::StatusText(*window)),
              QRect(12, 462, 676, 26));
}

TEST(MainWindow, ScrollBarsFollowTheContent) {
    auto window = MakeShownWindow(700, 803); // canvas client area 400 x 500 pixels
    ASSERT_EQ(MainWindowTestAccess::Canvas(*window)->ClientRect().size(), QSize(400, 500));
    // The numbers below treat content units as pixels, which holds only at scale 1.0, so the test
    // stops here if that is not so.
    ASSERT_EQ(MainWindowTestAccess::Canvas(*window)->Scale(), 1.0);
    QScrollBar *h = MainWindowTestAccess::HScrollBar(*window);
    QScrollBar *v = MainWindowTestAccess::VScrollBar(*window);

    // Content that fits: both bars disabled, both offsets 0.
    SetContent(*window, 300, 450);
    EXPECT_FALSE(h->isEnabled());
    EXPECT_FALSE(v->isEnabled());
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ScrollX(), 0);
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ScrollY(), 0);

    // 1000 units across with a page of 400: range 0..999 including the page, offsets 0..600.
    SetContent(*window, 1000, 450);
    EXPECT_TRUE(h->isEnabled());
    EXPECT_FALSE(v->isEnabled());
    EXPECT_EQ(h->minimum(), 0);
    // QScrollBar's maximum is the last offset, not the last unit: 1000 - 400 = 600. Adding the
    // page less one gives the last unit that can be seen, 600 + 400 - 1 = 999.
    EXPECT_EQ(h->maximum() + h->pageStep() - 1, 999);
    EXPECT_EQ(h->pageStep(), 400);
    EXPECT_EQ(h->maximum(), 600);

    struct Step {
        int32_t from;
        uint32_t code;
        int32_t to;
    };
    // A line is 24 units and a page is 400, both held within 0..600: 590 + 24 = 614 becomes 600,
    // 300 + 400 = 700 becomes 600, and 100 - 400 becomes 0. SB_LEFT and SB_ENDSCROLL leave the
    // offset alone.
    const Step steps[] = {{590, SB_LINERIGHT, 600}, {300, SB_PAGERIGHT, 600},
                          {100, SB_PAGELEFT, 0},    {0, SB_LINERIGHT, 24},
                          {200, SB_LEFT, 200},      {200, SB_ENDSCROLL, 200}};
    for (const Step &s : steps) {
        // Bar and canvas are both put at the start offset, so the step begins from the same place
        // whichever of the two ScrollCanvas reads.
        h->setValue(s.from);
        MainWindowTestAccess::Canvas(*window)->SetScroll(
            s.from, MainWindowTestAccess::Canvas(*window)->ScrollY());
        window->ScrollCanvas(true, s.code);
        EXPECT_EQ(h->value(), s.to) << s.from << " code " << s.code;
        EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ScrollX(), s.to)
            << s.from << " code " << s.code;
        EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ScrollY(), 0);
    }

    // The bars route their own actions: an arrow, a page, a drag.
    h->setValue(590);
    MainWindowTestAccess::Canvas(*window)->SetScroll(
        590, MainWindowTestAccess::Canvas(*window)->ScrollY());
    // From 590 the arrow is cut short at 600, and the page back then lands on 600 - 400 = 200.
    h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ScrollX(), 600);
    EXPECT_EQ(h->value(), 600);
    h->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ScrollX(), 200);
    h->setSliderPosition(350); // a thumb drag, tracked live
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ScrollX(), 350);
    EXPECT_EQ(h->value(), 350);
    // Top and bottom (the context menu's entries, Home and End) move bar and view together.
    h->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ScrollX(), 0);
    EXPECT_EQ(h->value(), 0);
    h->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ScrollX(), 600);
    EXPECT_EQ(h->value(), 600);

    // Enlarging the window past the remaining content pulls the offset back.
    MainWindowTestAccess::Canvas(*window)->SetScroll(
        600, MainWindowTestAccess::Canvas(*window)->ScrollY());
    h->setValue(600);
    ResizeClient(*window, 800, 803); // canvas client 500 wide: offsets now run to 500
    ASSERT_EQ(MainWindowTestAccess::Canvas(*window)->ClientRect().width(), 500);
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ScrollX(), 500);
    EXPECT_EQ(h->value(), 500);
    // Once a page covers all 1000 units the last offset is 0, so the 500 left from the previous
    // size must fall back to 0 and the bar has nothing to scroll.
    ResizeClient(*window, 1400, 803); // the canvas is wider than the content
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ScrollX(), 0);
    EXPECT_FALSE(h->isEnabled());
}

TEST(MainWindow, ThumbTracksBeyond65535) {
    auto window = MakeShownWindow(700, 803); // canvas client area 400 x 500 pixels
    SetContent(*window, 1000, 200000);
    QScrollBar *v = MainWindowTestAccess::VScrollBar(*window);
    ASSERT_TRUE(v->isEnabled());
    EXPECT_EQ(v->maximum(), 200000 - 500);
    // A position kept in 16 bits would arrive as 70000 - 65536 = 4464.
    v->setSliderPosition(70000);
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ScrollY(), 70000);
    // Past the last offset of 200000 - 500 = 199500, so both the bar and the view stop there.
    v->setSliderPosition(199999);
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ScrollY(), 199500);
    EXPECT_EQ(MainWindowTestAccess::Canvas(*window)->ScrollX(), 0);
}

TEST(MainWindow, EnterAndEscapeLeaveTheWindowOpen) {
    auto window = MakeShownWindow();
    QWidget *targets[] = {window.get(), MainWindowTestAccess::Tree(*window),
                          MainWindowTestAccess::DetailEdit(*window),
                          MainWindowTestAccess::OpenButton(*window),
                          MainWindowTestAccess::VScrollBar(*window)};
    ModalCatcher catcher; // nothing may open, but never hang if something does
    for (QWidget *target : targets) {
        target->setFocus();
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(target, key);
            EXPECT_TRUE(window->isVisible()) << target->metaObject()->className() << " key " << key;
        }
    }
    // QDialog's own accept() and reject() would hide the window, and Escape ends in reject(). They
    // are called directly as well, so the rule does not hang on how keys are routed.
    window->accept();
    window->reject();
    EXPECT_TRUE(window->isVisible());
    // Enter on the focused Open button would have brought up a file dialog, which the catcher
    // would have recorded.
    EXPECT_TRUE(catcher.Seen().empty());
    EXPECT_EQ(MainWindowTestAccess::StatusText(*window)->text(),
              Q(kHint)); // no button was pressed by Enter
}

TEST(MainWindow, FileExitAndTheCloseButtonEndTheModalRun) {
    {
        COrvantaDlg window;
        bool escapeSent = false;
        // DoModal blocks until the window ends, so the keys are queued beforehand and run inside
        // its loop. The locals captured by reference stay alive because DoModal returns within the
        // same scope.
        QTimer::singleShot(0, &window, [&] {
            QTest::keyClick(&window, Qt::Key_Escape);
            QTest::keyClick(&window, Qt::Key_Return);
            escapeSent = true;
            // A second turn of the loop, so that anything the two keys have queued is handled
            // before Exit is triggered.
            QTimer::singleShot(0, &window, [&] {
                // Exit is found by its command number and not by its position, so entries added to
                // the File menu do not disturb this test.
                for (QAction *item :
                     MainWindowTestAccess::MenuBar(window)->actions()[0]->menu()->actions())
                    if (item->data().toInt() == ID_FILE_EXIT)
                        item->trigger();
            });
        });
        EXPECT_EQ(window.DoModal(), 2);
        EXPECT_TRUE(escapeSent);
        EXPECT_FALSE(window.isVisible());
    }
    {
        COrvantaDlg window;
        // Closing the window must end the run with the same result as File > Exit, and again only
        // once the loop is running.
        QTimer::singleShot(0, &window, [&] { window.close(); });
        EXPECT_EQ(window.DoModal(), 2);
        EXPECT_FALSE(window.isVisible());
    }
}
