/*
 * Shows a blocking Qt message box, with the application's icon kind mapped to Qt's by ToQtIcon.
 */
#include "message_box.h"

#include <QMessageBox>

namespace vendrel {

static QMessageBox::Icon ToQtIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    // Leaves the switch for the return at the end, which also answers a value outside the
    // enumerators.
    case MessageIcon::Information:
        break;
    }
    return QMessageBox::Information;
}

void ShowMessageBox(QWidget *parent, const QString &text, MessageIcon icon) {
    QMessageBox box(ToQtIcon(icon), QString::fromUtf16(kApplicationCaption), text, QMessageBox::Ok,
                    parent);
    // Rich-text detection would swallow "<" in plan texts and error messages.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace vendrel
