/*
 * Loads a Qt catalogue into a translator parented to the application object and installs it, so
 * that object must exist before the call.
 */
#include "toolkit_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace vendrel {

bool InstallToolkitTranslation() {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    auto *translator = new QTranslator(app);
    if (!translator->load(QStringLiteral("qtbase_ja"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        // Its parent would otherwise keep the unused translator until the application ends.
        delete translator;
        return false;
    }
    return true;
}

} // namespace vendrel
