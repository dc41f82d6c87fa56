// Directories that only the current user can reach: where per-user sockets and locks may
// live without another user connecting to them, holding them or replacing them.
#pragma once

#include <QString>
#include <QStringList>

namespace vendrel {

// True when path is a real directory (not a symbolic link), owned by the effective user,
// with no access for group or others.
bool IsPrivateDirectory(const QString &path);

// Creates path with mode 0700 when it does not exist; true when it is then private.
// An existing directory that is not private is refused, never loosened or taken over.
bool EnsurePrivateDirectory(const QString &path);

// Where this user's single-instance lock and hand-over socket live.
struct InstanceDirectory {
    QString path;        // empty when no candidate is private
    QStringList refused; // the candidates passed over, in the order tried
};

// The first private one of: $XDG_RUNTIME_DIR (when set), <temp>/vendrel-<uid> and
// <cache>/vendrel, the last two made 0700 when missing. Another user may create
// <temp>/vendrel-<uid> first in a shared temporary directory; the cache folder in the
// user's home is the way round that.
InstanceDirectory FindInstanceDirectory();

} // namespace vendrel
