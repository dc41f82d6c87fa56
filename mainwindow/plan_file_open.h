// Reading a plan file for a command: the file reader under a busy cursor, and its message
// in a box when the file cannot be read.
#pragma once

#include <QString>

#include <cstddef>
#include <optional>
#include <string>

class QWidget;

namespace vendrel {

// The open dialogs' filters: every form the reader takes first (selected), then the plain
// text plans, one entry per other form, and everything. The reader tells the forms apart
// by their content, so a filter only narrows what the dialog lists.
inline constexpr char16_t kPlanFileFilter[] =
    u"読み込めるすべての形式 (*.txt *.plan *.json *.yaml *.yml *.xml *.log *.csv *.gz);;"
    u"Plan Files (*.txt *.plan);;"
    u"JSON (*.json);;"
    u"YAML (*.yaml *.yml);;"
    u"XML (*.xml);;"
    u"サーバーログ (*.log *.csv *.json *.gz);;"
    u"すべてのファイル (*)";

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
