// The panes on a real X11 display. There the toolkit's key scheme is X11's, KDE's or
// GNOME's, whose Redo is only Ctrl+Shift+Z, and the clipboard has a primary selection. The
// offscreen platform of the other tests has neither: it uses the Windows key scheme and no primary
// selection. So the UnderX11 tests run in a child process of this program, on the xcb platform
// under a private Xvfb (xvfb-run), once for each scheme; run directly, they skip.
#include "tests/mainwindow/child_run.h"
#include "textpane/CPasteEdit.h"
#include "textpane/CReportEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace vendrel;
using Pos = CTextPane::TextPos;

namespace {

// Set in the child's environment: the platform theme it was started with.
constexpr char kChildTheme[] = "VENDREL_X11_CHILD_THEME";

template <class Pane> std::unique_ptr<Pane> ShownPane(std::u16string_view text) {
    auto pane = std::make_unique<Pane>();
    pane->resize(300, 120);
    pane->show();
    pane->SetWindowText(text);
    pane->activateWindow();
    pane->setFocus();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    return pane;
}

QPoint PlaceOf(const CTextPane &pane, Pos pos) {
    const int height = pane.fontMetrics().height();
    return {4 + static_cast<int>(pane.XOfColumn(pos.line, pos.column)),
            4 + static_cast<int>(pos.line) * height + height / 2};
}

// In a child only, where its platform and key scheme are checked first.
#define ONLY_IN_THE_X11_CHILD()                                                                    \
    if (!qEnvironmentVariableIsSet(kChildTheme))                                                   \
        GTEST_SKIP() << "runs in a child process on X11; see X11Desktop";                          \
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))

} // namespace

TEST(X11Desktop, RedoKeysAndPrimarySelectionUnderEveryX11KeyScheme) {
    if (qEnvironmentVariableIsSet(kChildTheme))
        GTEST_SKIP() << "this is the child";
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb)";
    for (const char *theme : {"generic", "gnome", "kde"}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP",
                                 "QT_STYLE_OVERRIDE", "SESSION_MANAGER"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QString::fromLatin1(theme));
        environment.insert(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5"));
        environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        environment.insert(QString::fromLatin1(kChildTheme), QString::fromLatin1(theme));
        LeaveLeakChecksToTheParent(environment);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"),
                              QStringLiteral("-screen 0 1024x768x24 -nolisten tcp"),
                              QCoreApplication::applicationFilePath(),
                              QStringLiteral("--gtest_filter=UnderX11.*")});
        ASSERT_TRUE(child.waitForFinished(120'000)) << theme;
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << theme << "\n" << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 3 tests.")) &&
                    !output.contains(QStringLiteral("[  SKIPPED ]")))
            << theme << "\n"
            << output.toStdString();
    }
}

// Ctrl+Y redoes even where the key scheme's Redo has no Ctrl+Y.
TEST(UnderX11, RedoKeysWhateverTheKeyScheme) {
    ONLY_IN_THE_X11_CHILD();
    const QList<QKeySequence> redo = QKeySequence::keyBindings(QKeySequence::Redo);
    const QByteArray theme = qgetenv(kChildTheme);
    EXPECT_TRUE(redo.contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
    EXPECT_FALSE(redo.contains(QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Backspace)))
        << "the Windows key scheme";
    EXPECT_FALSE(redo.contains(QKeySequence(Qt::CTRL | Qt::Key_Y))) << theme.constData();

    auto edit = ShownPane<CPasteEdit>(u"Limit");
    edit->SetCaretPos({0, 5});
    QTest::keyClicks(edit.get(), QStringLiteral(" 10"));
    QTest::keyClick(edit.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->GetWindowText(), u"Limit");
    QTest::keyClick(edit.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(edit->GetWindowText(), u"Limit 10");
    QTest::keyClick(edit.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(edit.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(edit->GetWindowText(), u"Limit 10");
}

// Selecting by mouse, double click, Shift and a key, or Select All offers the selected
// text as the primary selection; the clipboard stays as it was.
TEST(UnderX11, SelectingOffersThePrimarySelection) {
    ONLY_IN_THE_X11_CHILD();
    QClipboard *clipboard = QApplication::clipboard();
    ASSERT_TRUE(clipboard->supportsSelection());
    clipboard->setText(QStringLiteral("on the clipboard"));
    auto pane = ShownPane<CReportEdit>(u"Sort Key: a\r\nLimit 10");
    QWidget *view = pane->viewport();

    pane->SetCaretPos({0, 5});
    QTest::keyClick(pane.get(), Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(clipboard->text(QClipboard::Selection), QStringLiteral("Key: a"));

    QTest::mouseDClick(view, Qt::LeftButton, {}, PlaceOf(*pane, {1, 2}));
    EXPECT_EQ(clipboard->text(QClipboard::Selection), QStringLiteral("Limit"));

    QTest::mousePress(view, Qt::LeftButton, {}, PlaceOf(*pane, {0, 0}));
    QMouseEvent move(QEvent::MouseMove, PlaceOf(*pane, {1, 5}),
                     view->mapToGlobal(PlaceOf(*pane, {1, 5})), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, {}, PlaceOf(*pane, {1, 5}));
    EXPECT_EQ(clipboard->text(QClipboard::Selection), QStringLiteral("Sort Key: a\nLimit"));

    QTest::keyClick(pane.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(QClipboard::Selection), QStringLiteral("Sort Key: a\nLimit 10"));
    // A click that selects nothing leaves the offer as it was.
    QTest::mouseClick(view, Qt::LeftButton, {}, PlaceOf(*pane, {0, 1}));
    EXPECT_EQ(clipboard->text(QClipboard::Selection), QStringLiteral("Sort Key: a\nLimit 10"));
    EXPECT_EQ(clipboard->text(), QStringLiteral("on the clipboard"));
}

// A middle click pastes the primary selection where it clicks: text selected in a report
// pane, or in the edit itself, whose selection stays.
TEST(UnderX11, MiddleClickPastesThePrimarySelection) {
    ONLY_IN_THE_X11_CHILD();
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->setText(QStringLiteral("on the clipboard"));
    auto report = ShownPane<CReportEdit>(u"Hash Join");
    report->SetCaretPos({0, 0});
    QTest::keyClick(report.get(), Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(clipboard->text(QClipboard::Selection), QStringLiteral("Hash "));

    auto edit = ShownPane<CPasteEdit>(u"Limit\r\nSort");
    QTest::mouseClick(edit->viewport(), Qt::MiddleButton, {}, PlaceOf(*edit, {1, 0}));
    EXPECT_EQ(edit->GetWindowText(), u"Limit\r\nHash Sort");
    EXPECT_EQ(edit->CaretPos(), (Pos{1, 5}));
    QTest::keyClick(edit.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit->GetWindowText(), u"Limit\r\nSort");

    edit->SetCaretPos({0, 0});
    QTest::keyClick(edit.get(), Qt::Key_End, Qt::ShiftModifier); // "Limit", offered
    QTest::mouseClick(edit->viewport(), Qt::MiddleButton, {}, PlaceOf(*edit, {1, 4}));
    EXPECT_EQ(edit->GetWindowText(), u"Limit\r\nSortLimit");
    EXPECT_EQ(clipboard->text(), QStringLiteral("on the clipboard"));
}
