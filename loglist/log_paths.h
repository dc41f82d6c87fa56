// What a path given to open is, as a log: a file the log reader recognises as a server
// log, or a folder, whose regular files that are logs are read as one log in name order.
#pragma once

#include <QString>

#include <string>
#include <vector>

namespace vendrel {

enum class LogPathKind {
    NotALog, // read as a plan file
    Log,     // logs holds the files to index
    Refused, // a folder without logs, or none readable: message says why
};

LogPathKind LogPathsOf(const QString &path, std::vector<std::string> &logs, QString &message);

// The file system's bytes of a path, as the log reader opens it.
std::string LocalPath(const QString &path);

} // namespace vendrel
