// Reading a plan file for a command: the file reader under a busy cursor, and its message
// in a box when the file cannot be read.
#pragma once

#include <QString>

#include <cstddef>
#include <optional>
#include <string>

class QWidget;

namespace vendrel {

// The open dialogs' filter: the plan files first, then everything; the first is selected.
inline constexpr char16_t kPlanFileFilter[] = u"Plan Files (*.txt *.plan);;All Files (*)";

// The decoded text of the file; nothing, after a message box over `owner` with the
// reader's message, when it cannot be read.
std::optional<std::u16string> ReadPlanFileOrSay(QWidget *owner, const QString &path);

// The same in two steps, for a reader that may take the bytes as they are: the file's
// bytes, with spareCapacity room after them...
std::optional<std::string> ReadPlanFileBytesOrSay(QWidget *owner, const QString &path,
                                                  size_t spareCapacity);
// ...and their decoded text.
std::optional<std::u16string> DecodePlanFileOrSay(QWidget *owner, std::string bytes);

} // namespace vendrel
