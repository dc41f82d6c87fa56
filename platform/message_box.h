// The application's message box: a modal box captioned "Vendrel" with an icon, the text
// and a single OK button.
#pragma once

#include <QString>

class QWidget;

namespace vendrel {

inline constexpr char16_t kApplicationCaption[] = u"Vendrel";

enum class MessageIcon { Information, Warning, Error };

// Returns once the user has closed the box.
void ShowMessageBox(QWidget *parent, const QString &text, MessageIcon icon);

} // namespace vendrel
