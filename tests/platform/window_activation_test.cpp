// What the running instance does with a request: its window comes back from the task bar
// in its former state and to the front, or the modal dialog it shows does.
#include "platform/window_activation.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace vendrel {
namespace {

// Activation arrives through the event loop, so this keeps events running while it polls; false
// means two seconds passed without it.
bool BecomesActive(QWidget *window) {
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 2000);
}

TEST(BringWindowToFront, RestoresAMinimisedWindowToItsFormerState) {
    struct Case {
        Qt::WindowStates before;
        Qt::WindowStates after;
    };
    // Only the minimised flag may go: minimised plus maximised must come back as maximised, not as
    // a normal window.
    const Case cases[] = {
        {Qt::WindowMinimized, Qt::WindowNoState},
        {Qt::WindowMinimized | Qt::WindowMaximized, Qt::WindowMaximized},
        {Qt::WindowMaximized, Qt::WindowMaximized},
        {Qt::WindowNoState, Qt::WindowNoState},
    };
    for (const Case &c : cases) {
        QWidget window;
        window.resize(300, 200);
        window.show();
        window.setWindowState(c.before);
        BringWindowToFront(&window);
        // The active flag is masked out because it depends on whether activation has already
        // arrived, which the cases don't cover.
        EXPECT_EQ(window.windowState() & ~Qt::WindowActive, c.after) << int(c.before);
        EXPECT_TRUE(window.isVisible());
    }
}

TEST(BringWindowToFront, ActivatesTheWindowOrTheModalDialogOverIt) {
    QWidget window;
    QWidget other;
    window.show();
    other.show();
    other.activateWindow();
    // With the other window active first, the next check can't pass on a window that was active
    // already.
    ASSERT_TRUE(BecomesActive(&other));

    BringWindowToFront(&window);
    EXPECT_TRUE(BecomesActive(&window));

    QDialog message(&window);
    message.setModal(true);
    message.show();
    // Showing the dialog may have activated it, so activation moves away again before the call
    // under test.
    other.activateWindow();
    ASSERT_TRUE(BecomesActive(&other));
    BringWindowToFront(&window);
    EXPECT_TRUE(BecomesActive(&message))
        << "the window takes no input while a modal dialog is open";
}

TEST(BringWindowToFront, LeavesNoWindowAndHiddenWindowsAlone) {
    // Null has no expectation to check; returning without a crash is the pass.
    BringWindowToFront(nullptr);
    QWidget hidden;
    BringWindowToFront(&hidden);
    EXPECT_FALSE(hidden.isVisible()) << "a window not yet shown is not shown by a request";
}

} // namespace
} // namespace vendrel
