/*
 * Sorts a path into log, not a log or refused by asking the log reader about the file itself, or
 * about each regular file directly in the folder. The same encoded bytes that were tested are what
 * logs hands back. message is set just for a refused folder.
 */
#include "log_paths.h"

#include "logs/log_index.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vendrel {

namespace {

bool IsLog(const std::string &path) {
    LogFormat format = LogFormat::None;
    std::u16string error;
    return RecognizeLogFile(path, format, error) && format != LogFormat::None;
}

} // namespace

std::string LocalPath(const QString &path) {
    const QByteArray bytes = QFile::encodeName(path);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

LogPathKind LogPathsOf(const QString &path, std::vector<std::string> &logs, QString &message) {
    logs.clear();
    const QFileInfo info(path);
    if (!info.isDir()) {
        // A file that cannot be read goes the plan file's way, which says so.
        const std::string local = LocalPath(path);
        if (!IsLog(local))
            return LogPathKind::NotALog;
        logs.push_back(local);
        return LogPathKind::Log;
    }
    const QDir folder(path);
    // Names compare character by character, so log.10 is read before log.2; subfolders are not
    // entered.
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const std::string local = LocalPath(folder.filePath(name));
        if (IsLog(local))
            logs.push_back(local);
    }
    if (logs.empty()) {
        message = QStringLiteral("フォルダー %1 には PostgreSQL のサーバーログがありません。")
                      .arg(QDir::toNativeSeparators(path));
        return LogPathKind::Refused;
    }
    return LogPathKind::Log;
}

} // namespace vendrel
