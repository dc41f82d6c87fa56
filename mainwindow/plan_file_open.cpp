#include "plan_file_open.h"

#include "busy_cursor.h"
#include "plan_file_reader.h"
#include "platform/message_box.h"

namespace vendrel {

std::optional<std::u16string> ReadPlanFileOrSay(QWidget *owner, const QString &path) {
    std::u16string text;
    std::u16string error;
    bool read = false;
    {
        // Reading and decoding a big file takes a moment before anything shows it.
        BusyCursor busy;
        read = ReadPlanFile(path.toStdU16String(), text, error);
    }
    if (!read) {
        ShowMessageBox(owner, QString::fromStdU16String(error), MessageIcon::Error);
        return std::nullopt;
    }
    return text;
}

} // namespace vendrel
