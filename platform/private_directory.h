// Directories that only the current user can reach: where per-user sockets may live
// without another user connecting to them or replacing them.
#pragma once

#include <QString>

namespace vendrel {

// True when path is a real directory (not a symbolic link), owned by the effective user,
// with no access for group or others.
bool IsPrivateDirectory(const QString &path);

// Creates path with mode 0700 when it does not exist; true when it is then private.
// An existing directory that is not private is refused, never loosened or taken over.
bool EnsurePrivateDirectory(const QString &path);

} // namespace vendrel
