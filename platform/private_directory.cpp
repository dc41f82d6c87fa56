#include "private_directory.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace vendrel {

bool IsPrivateDirectory(const QString &path) {
    if (path.isEmpty())
        return false;
    struct stat status {};
    if (lstat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    return S_ISDIR(status.st_mode) && status.st_uid == geteuid() && (status.st_mode & 077) == 0;
}

bool EnsurePrivateDirectory(const QString &path) {
    if (path.isEmpty())
        return false;
    (void)mkdir(QFile::encodeName(path).constData(), 0700); // EEXIST is judged below
    return IsPrivateDirectory(path);
}

} // namespace vendrel
