// The environment of a test's child run: a run in its own mounts or on its own X server.
#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace vendrel {

// A child run exercises system libraries that leak on their own under the leak checker
// (libpng's error path in the toolkit, D-Bus on X11), so the leak check stays with the
// parent's run of the same code.
inline void LeaveLeakChecksToTheParent(QProcessEnvironment &environment) {
    const QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       options.isEmpty() ? QStringLiteral("detect_leaks=0")
                                         : options + QStringLiteral(":detect_leaks=0"));
}

} // namespace vendrel
