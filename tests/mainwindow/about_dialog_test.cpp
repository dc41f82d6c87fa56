/*
 * Checks the About box in two ways: its texts, ids and layout at rest, and the ways to close it.
 * The controls are reached through AboutDialogTestAccess, and their places are given in dialog
 * units that DialogUnits turns into pixels. The closing test runs the box modally and compares
 * what DoModal returns.
 */
#include "mainwindow/CAboutDlg.h"

#include "about_dialog_test_access.h"
#include "mainwindow/control_ids.h"
#include "platform/dialog_units.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vendrel;

TEST(AboutBox, TextsAndPlacesInDialogUnits) {
    CAboutDlg about;
    const DialogUnits du;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(AboutDialogTestAccess::ProductLabel(about)->text(), QStringLiteral("Vendrel"));
    EXPECT_EQ(AboutDialogTestAccess::VersionLabel(about)->text(),
              QStringLiteral("Version 1.0.0.1"));
    EXPECT_EQ(AboutDialogTestAccess::SubtitleLabel(about)->text(),
              QStringLiteral("PostgreSQL EXPLAIN"));
    EXPECT_EQ(AboutDialogTestAccess::OkButton(about)->text(), QStringLiteral("OK"));
    EXPECT_TRUE(AboutDialogTestAccess::OkButton(about)->isDefault());
    EXPECT_EQ(AboutDialogTestAccess::ProductLabel(about)->property(kControlIdProperty).toInt(),
              1014);
    EXPECT_EQ(AboutDialogTestAccess::VersionLabel(about)->property(kControlIdProperty).toInt(),
              1015);
    EXPECT_EQ(AboutDialogTestAccess::SubtitleLabel(about)->property(kControlIdProperty).toInt(),
              1016);
    // The id of the OK button, 1, is also the number DoModal returns when it is pressed.
    EXPECT_EQ(AboutDialogTestAccess::OkButton(about)->property(kControlIdProperty).toInt(), 1);

    EXPECT_EQ(AboutDialogTestAccess::ProductLabel(about)->geometry(), du.Rect(44, 14, 136, 10));
    EXPECT_EQ(AboutDialogTestAccess::VersionLabel(about)->geometry(), du.Rect(44, 28, 80, 8));
    EXPECT_EQ(AboutDialogTestAccess::SubtitleLabel(about)->geometry(), du.Rect(44, 40, 164, 16));
    EXPECT_EQ(AboutDialogTestAccess::OkButton(about)->geometry(), du.Rect(156, 56, 50, 14));
    // Only the icon's corner is compared in dialog units; its size is checked on the pixmap, in
    // pixels.
    EXPECT_EQ(AboutDialogTestAccess::IconLabel(about)->geometry().topLeft(),
              du.Rect(12, 12, 20, 20).topLeft());
    ASSERT_FALSE(AboutDialogTestAccess::IconLabel(about)->pixmap().isNull());
    EXPECT_EQ(AboutDialogTestAccess::IconLabel(about)->pixmap().size(), QSize(32, 32));
    // Not resizable, and every control inside the box.
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    // geometry() is relative to the parent, so it can be held against the box's own rect(), which
    // starts at 0,0.
    for (QWidget *child : about.findChildren<QWidget *>())
        EXPECT_TRUE(about.rect().contains(child->geometry())) << child->metaObject()->className();
}

TEST(AboutBox, OkEnterAndEscapeCloseIt) {
    struct Case {
        const char *what;
        std::function<void(CAboutDlg &)> act;
        int result;
    };
    // OK and Enter must both end with 1, Escape and closing the window with 2.
    const Case cases[] = {
        {"OK",
         [](CAboutDlg &d) {
             QTest::mouseClick(AboutDialogTestAccess::OkButton(d), Qt::LeftButton);
         },
         1},
        {"Enter", [](CAboutDlg &d) { QTest::keyClick(&d, Qt::Key_Return); }, 1},
        {"Esc", [](CAboutDlg &d) { QTest::keyClick(&d, Qt::Key_Escape); }, 2},
        {"close", [](CAboutDlg &d) { d.close(); }, 2},
    };
    for (const Case &c : cases) {
        // Every case gets a new box, so no result is left over from the case before.
        CAboutDlg about;
        // DoModal returns only once the box has closed, so the action is queued first and runs
        // inside its event loop. The captured references stay valid because DoModal returns before
        // `about` and `c` go.
        QTimer::singleShot(0, &about, [&] { c.act(about); });
        EXPECT_EQ(about.DoModal(), c.result) << c.what;
    }
}
