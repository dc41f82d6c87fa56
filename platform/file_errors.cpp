/*
 * Turns an errno value into message text with a single switch, where causes that read the same to
 * the user share one return.
 */
#include "file_errors.h"

#include <cerrno>
#include <system_error>

namespace vendrel {

QString FileWriteErrorText(int error) {
    switch (error) {
    case ENOSPC:
        return QStringLiteral("ディスクの空き領域が足りません");
    case EROFS:
        return QStringLiteral("読み取り専用のファイルシステムです");
    case EACCES:
    case EPERM:
        return QStringLiteral("アクセスが拒否されました");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("保存先のフォルダーがありません");
    // Any value not listed above, ENAMETOOLONG for one, lands here.
    default:
        // strerror_r underneath, in the process locale's language and encoding.
        return QString::fromLocal8Bit(std::generic_category().message(error));
    }
}

} // namespace vendrel
