// Why creating or writing a file failed, in words for a message box: the common causes in
// Japanese, anything else in the system's own words.
#pragma once

#include <QString>

namespace vendrel {

// `error` is the errno value the failing call left (not 0). ENOENT and ENOTDIR, which a
// file being created gets when a folder on its path is missing or is not a folder, are
// told as a missing folder.
QString FileWriteErrorText(int error);

} // namespace vendrel
