#include "mainwindow/CAboutDlg.h"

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
    EXPECT_EQ(about.m_productLabel->text(), QStringLiteral("Vendrel"));
    EXPECT_EQ(about.m_versionLabel->text(), QStringLiteral("Version 1.0.0.1"));
    EXPECT_EQ(about.m_subtitleLabel->text(), QStringLiteral("PostgreSQL EXPLAIN"));
    EXPECT_EQ(about.m_okButton->text(), QStringLiteral("OK"));
    EXPECT_TRUE(about.m_okButton->isDefault());
    EXPECT_EQ(about.m_productLabel->property(kControlIdProperty).toInt(), 1014);
    EXPECT_EQ(about.m_versionLabel->property(kControlIdProperty).toInt(), 1015);
    EXPECT_EQ(about.m_subtitleLabel->property(kControlIdProperty).toInt(), 1016);
    EXPECT_EQ(about.m_okButton->property(kControlIdProperty).toInt(), 1);

    EXPECT_EQ(about.m_productLabel->geometry(), du.Rect(44, 14, 136, 10));
    EXPECT_EQ(about.m_versionLabel->geometry(), du.Rect(44, 28, 80, 8));
    EXPECT_EQ(about.m_subtitleLabel->geometry(), du.Rect(44, 40, 164, 16));
    EXPECT_EQ(about.m_okButton->geometry(), du.Rect(156, 56, 50, 14));
    EXPECT_EQ(about.m_iconLabel->geometry().topLeft(), du.Rect(12, 12, 20, 20).topLeft());
    ASSERT_FALSE(about.m_iconLabel->pixmap().isNull());
    EXPECT_EQ(about.m_iconLabel->pixmap().size(), QSize(32, 32));
    // Not resizable, and every control inside the box.
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    for (QWidget *child : about.findChildren<QWidget *>())
        EXPECT_TRUE(about.rect().contains(child->geometry())) << child->metaObject()->className();
}

TEST(AboutBox, OkEnterAndEscapeCloseIt) {
    struct Case {
        const char *what;
        std::function<void(CAboutDlg &)> act;
        int result;
    };
    const Case cases[] = {
        {"OK", [](CAboutDlg &d) { QTest::mouseClick(d.m_okButton, Qt::LeftButton); }, 1},
        {"Enter", [](CAboutDlg &d) { QTest::keyClick(&d, Qt::Key_Return); }, 1},
        {"Esc", [](CAboutDlg &d) { QTest::keyClick(&d, Qt::Key_Escape); }, 2},
        {"close", [](CAboutDlg &d) { d.close(); }, 2},
    };
    for (const Case &c : cases) {
        CAboutDlg about;
        QTimer::singleShot(0, &about, [&] { c.act(about); });
        EXPECT_EQ(about.DoModal(), c.result) << c.what;
    }
}
