/*
 * Puts a parse error in the status line first and then in a warning box, converting the message
 * once for both.
 */
#include "parse_failure.h"

#include "COrvantaDlg.h"
#include "platform/message_box.h"

namespace vendrel {

void SayParseFailed(COrvantaDlg &window, const std::u16string &message, const QString &status) {
    const QString text = QString::fromStdU16String(message);
    window.ShowStatus(status.isEmpty() ? text : status);
    ShowMessageBox(&window, text, MessageIcon::Warning);
}

} // namespace vendrel
