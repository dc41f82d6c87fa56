// Dialog units from the template font's size alone, and windows kept within the screen.
#include "platform/dialog_units.h"
#include "platform/screen_fit.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

using namespace vendrel;

namespace {

QFont FontOfPixels(int pixels) {
    QFont font;
    font.setPixelSize(pixels);
    return font;
}

} // namespace

// 9-point "MS UI Gothic" at 96 dpi is 12 pixels with base units 6 x 12, whatever face
// draws the text; a larger logical dpi scales them.
TEST(DialogUnits, BaseUnitsFollowTheTemplateFontSize) {
    struct Case {
        int pixels;
        int baseX;
        int baseY;
        QSize paste;  // 760 x 520 units
        QSize window; // 980 x 700 units
    };
    const Case cases[] = {
        {12, 6, 12, QSize(1140, 780), QSize(1470, 1050)},   // 96 dpi
        {15, 8, 15, QSize(1520, 975), QSize(1960, 1313)},   // 120 dpi
        {24, 12, 24, QSize(2280, 1560), QSize(2940, 2100)}, // 192 dpi
    };
    for (const Case &c : cases) {
        const DialogUnits units(FontOfPixels(c.pixels));
        EXPECT_EQ(units.BaseX(), c.baseX) << c.pixels;
        EXPECT_EQ(units.BaseY(), c.baseY) << c.pixels;
        EXPECT_EQ(units.Size(760, 520), c.paste) << c.pixels;
        EXPECT_EQ(units.Size(980, 700), c.window) << c.pixels;
    }
    // Rounded half away from zero, as the dialog manager's MulDiv: 1 unit of 1.5 pixels.
    const DialogUnits units(FontOfPixels(12));
    EXPECT_EQ(units.X(1), 2);
    EXPECT_EQ(units.X(-1), -2);
    EXPECT_EQ(units.Rect(634, 498, 56, 14), QRect(951, 747, 84, 21));
}

TEST(DialogUnits, TheDialogFontIsNinePointsAtTheLogicalDpi) {
    const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    EXPECT_EQ(DialogFont().pixelSize(), qRound(9 * dpi / 72));
    EXPECT_EQ(DialogUnits().BaseY(), DialogFont().pixelSize());
}

// A window manager's frame counts as part of the window: openbox's title bar of 22 pixels
// and bottom border of 5 on a 1366 x 768 laptop screen, among others.
TEST(ScreenFit, TheFrameFitsWithTheWindow) {
    struct Case {
        const char *what;
        QRect client;
        QMargins frame;
        QRect area;
        QRect fitted;
    };
    const QMargins openbox(1, 22, 1, 5);
    const QRect laptop(0, 0, 1366, 768);
    const Case cases[] = {
        {"paste dialog cut to the screen but not its frame", QRect(113, 22, 1140, 768), openbox,
         laptop, QRect(113, 22, 1140, 741)},
        {"main window capped to the screen without its frame", QRect(1, 22, 1366, 768), openbox,
         laptop, QRect(1, 22, 1364, 741)},
        {"no frame: cut to the screen", QRect(-50, 0, 1470, 1050), QMargins(), laptop,
         QRect(0, 0, 1366, 768)},
        {"fits already: left alone", QRect(200, 150, 800, 600), openbox, laptop,
         QRect(200, 150, 800, 600)},
        {"off the bottom right: moved in, not shrunk", QRect(900, 500, 800, 600), openbox, laptop,
         QRect(565, 163, 800, 600)},
        {"title bar above the screen: moved down", QRect(100, 10, 800, 600), openbox, laptop,
         QRect(100, 22, 800, 600)},
        {"a panel over the top of the screen", QRect(1, 22, 1366, 768), openbox,
         QRect(0, 30, 1366, 738), QRect(1, 52, 1364, 711)},
        {"a second screen to the right", QRect(1300, 22, 1140, 768), openbox,
         QRect(1366, 0, 1920, 1080), QRect(1367, 22, 1140, 768)},
        {"a frame larger than the screen: one pixel left", QRect(0, 0, 300, 200),
         QMargins(10, 300, 10, 10), QRect(0, 0, 400, 300), QRect(10, 300, 300, 1)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FittedClientRect(c.client, c.frame, c.area), c.fitted) << c.what;
}

TEST(ScreenFit, NoWindowLargerThanTheScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(BoundedToScreen(QSize(100, 80), nullptr), QSize(100, 80));
    EXPECT_EQ(BoundedToScreen(area.size() + QSize(500, 300), nullptr), area.size());

    QDialog dialog;
    dialog.resize(area.size() + QSize(400, 400));
    dialog.move(area.topLeft() + QPoint(200, 150));
    dialog.show();
    KeepOnScreen(&dialog);
    EXPECT_TRUE(area.contains(dialog.frameGeometry()));
    EXPECT_LE(dialog.width(), area.width());
    EXPECT_LE(dialog.height(), area.height());
}

// The main window has no show event of its own that fits it: it is fitted whenever it is
// shown, and a dialog not shown yet expects the frame of the window it belongs to.
TEST(ScreenFit, FittedWhenShownAndExpectingTheParentsFrame) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QDialog window;
    KeepOnScreenWhenShown(&window);
    window.resize(area.size() + QSize(300, 200));
    window.move(area.topLeft() + QPoint(50, 40));
    window.show();
    EXPECT_TRUE(area.contains(window.frameGeometry()));
    const QMargins frame = window.windowHandle()->frameMargins();
    QDialog dialog(&window);
    EXPECT_EQ(BoundedToScreen(area.size() + QSize(10, 10), &dialog), area.size().shrunkBy(frame));
}
