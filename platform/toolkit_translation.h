// The toolkit's own texts (standard dialogs, message-box buttons, context menus) in
// Japanese, to match the rest of the program whatever the user's locale is.
#pragma once

namespace vendrel {

// Loads the toolkit's Japanese catalogue from the toolkit's translations folder and
// installs it in the running application, which then owns it. False when the catalogue
// is not there (the texts stay English); nothing else changes.
bool InstallToolkitTranslation();

} // namespace vendrel
