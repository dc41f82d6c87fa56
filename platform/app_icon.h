// The application icon (resource 128): three cards of a plan tree in heat colours.
#pragma once

#include <QIcon>

namespace vendrel {

// Every size of the icon, from 16 to 256 pixels.
QIcon LoadApplicationIcon();

} // namespace vendrel
