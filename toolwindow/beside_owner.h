// Where a tool window of the main window first goes: right of the window, else left of
// it, else over its right edge below `keepClear`. The plan list, the node table and the
// statistics all open there.
#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace vendrel {

// Where the tool window's client area goes when first shown (screen coordinates): right
// of the owner's frame, else left of it, as tall as the owner's client area; else over the
// owner at its right edge, its frame starting below `keepClear`. `frame` is the tool
// window's frame, `area` the screen's available area; the result lies within it. Without
// a valid area, right of the owner.
QRect BesideOwnerPlacement(const QRect &ownerFrame, const QRect &ownerClient,
                           const QRect &keepClear, const QMargins &frame, const QRect &area);

// Sets the window's geometry there (screen coordinates worked out from the owner's
// frame); `keepClear` is in the owner's coordinates.
void PlaceBesideOwner(QWidget &window, const QWidget &owner, const QRect &keepClear);

} // namespace vendrel
