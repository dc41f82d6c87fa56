// The progress window of a long load: it offers no way to close, minimise or maximise it,
// since a load cannot stop halfway, and a close asked for all the same leaves it up and
// working. Whether a window manager draws buttons for it is checked under openbox by the
// end-to-end test.
#include "mainwindow/load_progress.h"

#include <QCloseEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace vendrel;

TEST(LoadProgressWindow, OffersNoCloseAndRefusesOne) {
    QWidget owner;
    owner.resize(600, 400);
    owner.show();
    LoadProgress progress(&owner, QStringLiteral("plans.log"), 1000);
    auto &window = const_cast<QProgressDialog &>(progress.Dialog());
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.labelText(), QStringLiteral("読み込み中... plans.log"));

    // A splash screen's type: window managers give it no title bar and no action but a move.
    EXPECT_EQ(window.windowType(), Qt::SplashScreen);
    for (const Qt::WindowType hint :
         {Qt::WindowTitleHint, Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint,
          Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint})
        EXPECT_FALSE(window.windowFlags().testFlag(hint)) << hint;

    // A close from the window manager (its close action, Alt+F4) and Esc: the window stays.
    QCloseEvent close;
    QCoreApplication::sendEvent(&window, &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_FALSE(window.close());
    window.activateWindow();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());

    // And the load goes on showing its progress.
    progress.Parsed(500);
    EXPECT_EQ(window.value(), LoadProgress::kParsed / 2);
    progress.Reach(LoadProgress::kDone);
    EXPECT_EQ(window.value(), LoadProgress::kDone);
    EXPECT_TRUE(window.isVisible());
}
