/*
 * Restores and raises the window, lets a visible modal dialog take its place as the target, then
 * activates that target through Qt and again through X11.
 */
#include "window_activation.h"

#include "x11_activation.h"

#include <QApplication>
#include <QWidget>

namespace vendrel {

void BringWindowToFront(QWidget *window) {
    if (window == nullptr || !window->isVisible())
        return;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();

    QWidget *target = window;
    QWidget *modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal != window && modal->isVisible()) {
        if (modal->isMinimized())
            modal->setWindowState(modal->windowState() & ~Qt::WindowMinimized);
        // Raised after the window, so the dialog ends up above it.
        modal->raise();
        target = modal;
    }
    target->activateWindow();
    ActivateOnX11(target);
}

} // namespace vendrel
