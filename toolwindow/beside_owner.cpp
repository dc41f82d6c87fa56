#include "beside_owner.h"

#include "platform/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace vendrel {

namespace {

// The window's client size when the screen has room for it.
constexpr int kWidth = 560;
constexpr int kMinHeight = 240;
// Where the window has to lie over its owner, its frame starts this far below the buttons.
constexpr int kBelowButtons = 8;

} // namespace

QRect BesideOwnerPlacement(const QRect &ownerFrame, const QRect &ownerClient,
                           const QRect &keepClear, const QMargins &frame, const QRect &area) {
    const int outerWidth = kWidth + frame.left() + frame.right();
    const int height = std::max(ownerClient.height(), kMinHeight);
    // No screen to fit: right of the owner, as tall as it.
    if (!area.isValid())
        return QRect(ownerFrame.right() + 1 + frame.left(), ownerClient.top(), kWidth, height);
    QRect client;
    if (ownerFrame.right() + outerWidth <= area.right())
        client = QRect(ownerFrame.right() + 1 + frame.left(), ownerClient.top(), kWidth, height);
    else if (ownerFrame.left() - outerWidth >= area.left())
        client =
            QRect(ownerFrame.left() - outerWidth + frame.left(), ownerClient.top(), kWidth, height);
    if (!client.isEmpty())
        return FittedClientRect(client, frame, area);

    // Over the owner, at its right edge, from below the buttons down to the owner's foot;
    // shorter where the screen ends first, but never moved up over the buttons.
    const int top = std::max(keepClear.bottom() + 1 + kBelowButtons, area.top()) + frame.top();
    const int right = std::min(ownerFrame.right(), area.right()) - frame.right();
    const int bottom = std::min(std::max(ownerClient.bottom(), top + kMinHeight - 1),
                                area.bottom() - frame.bottom());
    client = QRect(QPoint(right - kWidth + 1, top), QPoint(right, std::max(bottom, top)));
    // Only across: the height already fits.
    return FittedClientRect(client, frame, area);
}

// The window's own frame is not known before the window manager has framed it: the
// owner's, from the same manager, stands in for it.
void PlaceBesideOwner(QWidget &window, const QWidget &owner, const QRect &keepClear) {
    const QRect frame = owner.frameGeometry();
    const QRect client = owner.geometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    const QScreen *screen = owner.screen() ? owner.screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QRect clear(owner.mapToGlobal(keepClear.topLeft()), keepClear.size());
    window.setGeometry(BesideOwnerPlacement(frame, client, clear, margins, area));
    KeepOnScreenWhenShown(&window);
}

} // namespace vendrel
