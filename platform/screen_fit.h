// Windows no larger than the screen: a window opened from a template sized for a large
// screen must still show all of itself, its buttons included, on a small one.
#pragma once

#include <QSize>

class QWidget;

namespace vendrel {

// A window size cut down to the available area of the screen the window will open on
// (its parent's screen, else the primary one), less the window's frame where that is
// known already.
QSize BoundedToScreen(QSize size, const QWidget *window);

// For a shown top-level window: shrinks it until it fits the available area of its
// screen with its frame, then moves it so that the frame lies wholly inside that area.
void KeepOnScreen(QWidget *window);

} // namespace vendrel
