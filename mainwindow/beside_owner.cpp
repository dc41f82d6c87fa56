#include "beside_owner.h"

#include "CPlanListWnd.h"
#include "platform/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vendrel {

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
    window.setGeometry(CPlanListWnd::Placement(frame, client, clear, margins, area));
    KeepOnScreenWhenShown(&window);
}

} // namespace vendrel
