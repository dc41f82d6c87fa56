// Where a tool window of the main window first goes: the plan list's place, right of the
// window, else left of it, else over its right edge below `keepClear`.
#pragma once

#include <QRect>

class QWidget;

namespace vendrel {

// Sets the window's geometry there (screen coordinates worked out from the owner's
// frame); `keepClear` is in the owner's coordinates.
void PlaceBesideOwner(QWidget &window, const QWidget &owner, const QRect &keepClear);

} // namespace vendrel
