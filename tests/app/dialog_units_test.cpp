// Dialog units from the template font's size alone, and windows kept within the screen.
#include "platform/dialog_units.h"
#include "platform/screen_fit.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>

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
