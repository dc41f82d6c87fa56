// Bringing a window to the front on an X11 desktop on the user's behalf.
#pragma once

class QWidget;

namespace vendrel {

// Qt asks for activation with the time of the last X event this process saw. A request
// that comes from a second start is made long after that, so window managers with focus
// stealing prevention refuse it, and without a window manager the X server ignores it.
// This asks as a tool acting for the user does: through _NET_ACTIVE_WINDOW when a window
// manager runs, otherwise by setting the input focus directly, both at the current time.
// Returns false when the application does not run on X11.
bool ActivateOnX11(QWidget *window);

} // namespace vendrel
