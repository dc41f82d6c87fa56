#include "screen_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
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

// The frame the window manager has put around the window, as it reported it; none before
// it has framed the window, and none without a window manager.
QMargins OwnFrame(const QWidget *window) {
    if (!window || !window->windowHandle() || !window->windowHandle()->handle())
        return {};
    const QMargins m = window->windowHandle()->frameMargins();
    return QMargins(std::max(m.left(), 0), std::max(m.top(), 0), std::max(m.right(), 0),
                    std::max(m.bottom(), 0));
}

// The window's frame, or until the window manager has framed it, the frame of the window
// it belongs to: a dialog gets the same title bar and borders as its main window.
QMargins ExpectedFrame(const QWidget *window) {
    const QMargins own = OwnFrame(window);
    if (!own.isNull() || !window || !window->parentWidget() ||
        window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return own;
    return OwnFrame(window->parentWidget()->window());
}

QSize FrameExtra(const QMargins &frame) {
    return QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
}

void Fit(QWidget *window) {
    const QScreen *screen = ScreenOf(window);
    if (!screen)
        return;
    const QMargins own = OwnFrame(window);
    const QMargins frame = own.isNull() ? ExpectedFrame(window) : own;
    const QRect fitted = FittedClientRect(window->geometry(), frame, screen->availableGeometry());
    if (fitted == window->geometry())
        return;
    if (own.isNull() && !frame.isNull()) {
        // The toolkit does not know the frame yet, the window manager will: placed by where
        // the frame is to go.
        window->resize(fitted.size());
        window->windowHandle()->setFramePosition(fitted.topLeft() -
                                                 QPoint(frame.left(), frame.top()));
    } else {
        window->setGeometry(fitted);
    }
}

constexpr char kFrameWatcherName[] = "vendrel-frame-watcher";

// Watches a shown window until the window manager has framed it, then fits it once more.
// The frame comes with the window manager's configure notice, before the window is mapped;
// a window mapped without one has no window manager framing it, and the watch ends.
class FrameWatcher : public QObject {
public:
    explicit FrameWatcher(QWidget *window) : QObject(window), m_window(window) {
        setObjectName(QString::fromLatin1(kFrameWatcherName));
        window->windowHandle()->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Move && type != QEvent::Resize && type != QEvent::Expose)
            return QObject::eventFilter(watched, event);
        if (!OwnFrame(m_window).isNull()) {
            watched->removeEventFilter(this);
            // After the window has taken in the geometry this event brings.
            QTimer::singleShot(0, m_window, [window = m_window] {
                if (window->isVisible())
                    Fit(window);
            });
            deleteLater();
        } else if (type == QEvent::Expose && m_window->windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
};

// Keeps a window on the screen each time it is shown.
class ShowWatcher : public QObject {
public:
    explicit ShowWatcher(QWidget *window) : QObject(window) { window->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show && watched == parent())
            KeepOnScreen(static_cast<QWidget *>(watched));
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QRect FittedClientRect(QRect client, QMargins frame, QRect area) {
    const QSize room = (area.size() - FrameExtra(frame)).expandedTo(QSize(1, 1));
    const QRect outer = QRect(client.topLeft(), client.size().boundedTo(room)).marginsAdded(frame);
    const int x =
        std::clamp(outer.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
    const int y =
        std::clamp(outer.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
    return outer.translated(x - outer.x(), y - outer.y()).marginsRemoved(frame);
}

QSize BoundedToScreen(QSize size, const QWidget *window) {
    const QScreen *screen = ScreenOf(window);
    if (!screen)
        return size;
    const QSize room = screen->availableGeometry().size() - FrameExtra(ExpectedFrame(window));
    return size.boundedTo(room.expandedTo(QSize(1, 1)));
}

void KeepOnScreen(QWidget *window) {
    if (!window || !window->isWindow() || !window->windowHandle())
        return;
    Fit(window);
    if (window->isVisible() && OwnFrame(window).isNull() &&
        !window->findChild<QObject *>(QString::fromLatin1(kFrameWatcherName),
                                      Qt::FindDirectChildrenOnly))
        new FrameWatcher(window);
}

void KeepOnScreenWhenShown(QWidget *window) {
    new ShowWatcher(window);
}

} // namespace vendrel
