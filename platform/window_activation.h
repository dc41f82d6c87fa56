// Bringing the running instance's window to the front when a second start asks for it.
#pragma once

class QWidget;

namespace vendrel {

// Restores window when it is minimised (a maximised window comes back maximised), raises
// it and gives it the focus. When a modal dialog is open over it, that dialog is the one
// activated, since the window itself takes no input then. On X11 the activation is asked
// for at the current time (x11_activation.h). Does nothing for a null or hidden window.
void BringWindowToFront(QWidget *window);

} // namespace vendrel
