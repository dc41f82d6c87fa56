#include "screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace vendrel {

namespace {

const QScreen *ScreenOf(const QWidget *window) {
    if (window && window->isVisible())
        return window->screen();
    if (window && window->parentWidget())
        return window->parentWidget()->window()->screen();
    return QGuiApplication::primaryScreen();
}

// The frame around the client area, once the window system has told it.
QSize FrameExtra(const QWidget *window) {
    if (!window || !window->windowHandle())
        return {0, 0};
    const QMargins m = window->windowHandle()->frameMargins();
    return QSize(std::max(m.left() + m.right(), 0), std::max(m.top() + m.bottom(), 0));
}

} // namespace

QSize BoundedToScreen(QSize size, const QWidget *window) {
    const QScreen *screen = ScreenOf(window);
    if (!screen)
        return size;
    const QSize room = screen->availableGeometry().size() - FrameExtra(window);
    return size.boundedTo(room.expandedTo(QSize(1, 1)));
}

void KeepOnScreen(QWidget *window) {
    const QScreen *screen = ScreenOf(window);
    if (!screen)
        return;
    const QSize fitted = BoundedToScreen(window->size(), window);
    if (fitted != window->size())
        window->resize(fitted);
    const QRect area = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    const int x =
        std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width()));
    const int y =
        std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
    if (x != frame.x() || y != frame.y())
        window->move(x, y); // a top-level window's position is its frame's
}

} // namespace vendrel
