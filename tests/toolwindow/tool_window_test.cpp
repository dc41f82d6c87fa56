// The tool windows' shared window: where it opens, Esc, and what it lets go of on close.
#include "toolwindow/CToolWnd.h"

#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace vendrel {
namespace {

// Counts the calls of the hook, so a test can tell a close that let go once from none or several.
class CountingToolWnd : public CToolWnd {
public:
    using CToolWnd::CToolWnd;
    int letGo = 0;

protected:
    void LetGoOfContents() override { ++letGo; }
};

// The owner is shown and exposed before a tool window is opened beside it, so its frame geometry
// is that of a window on screen.
struct Owner {
    QWidget widget;
    Owner() {
        widget.setGeometry(20, 40, 200, 300);
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }
    QRect KeepClear() const { return QRect(0, 0, 200, 30); }
};

TEST(ToolWindow, OpensBesideItsOwnerOnceThenWhereTheUserLeftIt) {
    Owner owner;
    CountingToolWnd tool(&owner.widget, QStringLiteral("tool"));
    EXPECT_EQ(tool.windowTitle(), QStringLiteral("tool"));
    EXPECT_TRUE(tool.testAttribute(Qt::WA_ShowWithoutActivating));

    tool.ShowBesideOwner(owner.KeepClear());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tool));
    EXPECT_FALSE(tool.frameGeometry().intersects(owner.widget.frameGeometry()));

    const QPoint userPlace(100, 200); // on the 800 x 600 offscreen screen
    // If the window had opened at this very place, the last check would pass even when the second
    // showing placed it afresh.
    ASSERT_NE(tool.pos(), userPlace);
    tool.move(userPlace);
    tool.close();
    tool.ShowBesideOwner(owner.KeepClear());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tool));
    EXPECT_EQ(tool.pos(), userPlace);
}

TEST(ToolWindow, EscAloneClosesItAndItLetsGoOfItsContents) {
    Owner owner;
    CountingToolWnd tool(&owner.widget, QStringLiteral("tool"));
    tool.ShowBesideOwner(owner.KeepClear());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tool));

    // Esc with Shift comes first, while the window is still open: it must neither hide the window
    // nor release its contents. The count of 1 after plain Esc therefore belongs to that key
    // alone.
    QTest::keyClick(&tool, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(tool.isVisible());
    EXPECT_EQ(tool.letGo, 0);

    QTest::keyClick(&tool, Qt::Key_Escape);
    EXPECT_FALSE(tool.isVisible());
    EXPECT_EQ(tool.letGo, 1);
}

} // namespace
} // namespace vendrel
