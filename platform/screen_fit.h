// Windows no larger than the screen: a window opened from a template sized for a large
// screen must still show all of itself, its buttons included, on a small one. Under a
// window manager "all of itself" includes the frame the manager puts around it.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace vendrel {

// Where a window's client area must go so that with its frame it lies within the area:
// shrunk as far as it must be, then moved in as little as it must be.
QRect FittedClientRect(QRect client, QMargins frame, QRect area);

// A window size cut down to the available area of the screen the window will open on
// (its parent's screen, else the primary one), less the window's frame: its own once the
// window manager has framed it, else its parent window's, which a window of the same
// program on the same desktop gets too.
QSize BoundedToScreen(QSize size, const QWidget *window);

// For a shown top-level window: shrinks it until it fits the available area of its
// screen with its frame, then moves it so that the frame lies wholly inside that area.
// A window manager frames a window only after it has been asked to show it, so when the
// frame is not known yet this is done once more as soon as it is.
void KeepOnScreen(QWidget *window);

// KeepOnScreen every time the top-level window is shown, for a window that does not
// call it from its own show event.
void KeepOnScreenWhenShown(QWidget *window);

} // namespace vendrel
