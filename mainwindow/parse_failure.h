// A plan text that cannot be read, however it came in (a load, a plan picked from the
// list, the other side of a comparison), is reported one way: its message in the status
// line and in a warning box over the window.
#pragma once

#include <QString>

#include <string>

namespace vendrel {

class COrvantaDlg;

// `status` replaces the message in the status line when given (a load adds where a zero
// character stopped it); the box always shows the message alone.
void SayParseFailed(COrvantaDlg &window, const std::u16string &message, const QString &status = {});

} // namespace vendrel
