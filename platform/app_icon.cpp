#include "app_icon.h"

// The icons are compiled into this static library; registering them by hand keeps the
// linker from dropping the unreferenced resource initialiser.
static void InitIconResources() {
    Q_INIT_RESOURCE(vendrel_icons);
}

namespace vendrel {

QIcon LoadApplicationIcon() {
    InitIconResources();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/vendrel/icons/vendrel-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace vendrel
