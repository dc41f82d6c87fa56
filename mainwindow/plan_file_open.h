// Reading a plan file for a command: the file reader under a busy cursor, and its message
// in a box when the file cannot be read.
#pragma once

#include <QString>

#include <optional>
#include <string>

class QWidget;

namespace vendrel {

// The open dialogs' filter: the plan files first, then everything; the first is selected.
inline constexpr char16_t kPlanFileFilter[] = u"Plan Files (*.txt *.plan);;All Files (*)";

// The decoded text of the file; nothing, after a message box over `owner` with the
// reader's message, when it cannot be read.
std::optional<std::u16string> ReadPlanFileOrSay(QWidget *owner, const QString &path);

} // namespace vendrel
