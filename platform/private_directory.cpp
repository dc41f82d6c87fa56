/*
 * Picks a directory for per-user files by testing candidates in turn and recording each refusal.
 * IsPrivateDirectory makes the judgement for all of them; EnsurePrivateDirectory only tries a
 * mkdir first, so a failed or needless mkdir needs no handling of its own.
 */
#include "private_directory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace vendrel {

bool IsPrivateDirectory(const QString &path) {
    if (path.isEmpty())
        return false;
    struct stat status {};
    if (lstat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    // Mode 0750 leaves 050 after the mask and is refused; 0700 leaves 0.
    return S_ISDIR(status.st_mode) && status.st_uid == geteuid() && (status.st_mode & 077) == 0;
}

bool EnsurePrivateDirectory(const QString &path) {
    if (path.isEmpty())
        return false;
    (void)mkdir(QFile::encodeName(path).constData(), 0700); // EEXIST is judged below
    return IsPrivateDirectory(path);
}

InstanceDirectory FindInstanceDirectory() {
    InstanceDirectory found;
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty()) {
        if (IsPrivateDirectory(runtimeDir)) {
            found.path = runtimeDir;
            return found;
        }
        found.refused << runtimeDir;
    }

    const QString tempDir =
        QDir::tempPath() + QStringLiteral("/vendrel-") + QString::number(geteuid());
    if (EnsurePrivateDirectory(tempDir)) {
        found.path = tempDir;
        return found;
    }
    found.refused << tempDir;

    const QString cacheRoot =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString cacheDir = cacheRoot + QStringLiteral("/vendrel");
    // mkdir makes one level only, so the cache root must exist first. An empty root is ruled out
    // before that, since cacheDir would then be /vendrel at the filesystem root.
    if (!cacheRoot.isEmpty() && (QFileInfo::exists(cacheRoot) || QDir().mkpath(cacheRoot)) &&
        EnsurePrivateDirectory(cacheDir)) {
        found.path = cacheDir;
        return found;
    }
    found.refused << cacheDir;
    return found;
}

} // namespace vendrel
