/*
 * Turns a path into plan text in two stages, reading bytes and then decoding them, each of which
 * reports its own failure in an error box and returns nothing. The one-call form chains them and
 * stops at the first failure, so the user sees at most one box.
 */
#include "plan_file_open.h"

#include "busy_cursor.h"
#include "platform/message_box.h"
#include "windowcore/plan_file_reader.h"

namespace vendrel {

std::optional<std::u16string> ReadPlanFileOrSay(QWidget *owner, const QString &path) {
    std::optional<std::string> bytes = ReadPlanFileBytesOrSay(owner, path, 0);
    if (!bytes)
        return std::nullopt;
    // Moved rather than copied, so that the decoder's release of the bytes really frees them.
    return DecodePlanFileOrSay(owner, std::move(*bytes));
}

std::optional<std::string> ReadPlanFileBytesOrSay(QWidget *owner, const QString &path,
                                                  size_t spareCapacity) {
    std::string bytes;
    std::u16string error;
    bool read = false;
    {
        // Reading a big file takes a moment before anything shows it.
        BusyCursor busy;
        read = ReadPlanFileBytes(path.toStdU16String(), bytes, error, spareCapacity);
    }
    // Checked outside the block above, so the busy cursor is gone before the box waits for the
    // user.
    if (!read) {
        ShowMessageBox(owner, QString::fromStdU16String(error), MessageIcon::Error);
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::u16string> DecodePlanFileOrSay(QWidget *owner, std::string bytes) {
    std::u16string text;
    std::u16string error;
    bool decoded = false;
    {
        BusyCursor busy;
        decoded = DecodePlanFileBytes(bytes, text, error);
        // The bytes go before the text is used.
        std::string().swap(bytes);
    }
    if (!decoded) {
        ShowMessageBox(owner, QString::fromStdU16String(error), MessageIcon::Error);
        return std::nullopt;
    }
    return text;
}

} // namespace vendrel
