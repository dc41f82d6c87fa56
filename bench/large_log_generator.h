// A large stderr server log made of real auto_explain entries (the fixture logs' entries in
// text form, written again with other timestamps, processes and durations), for the log
// benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vendrel {

// Writes about `bytes` of log to path, the entries of `sourceLogs` (stderr logs with the
// "%m [%p] " prefix) in turn, a few other log lines between them; false when the sources
// hold no entry or the file cannot be written. Memory stays small whatever the size.
bool WriteLargeStderrLog(const std::string &path, uint64_t bytes,
                         const std::vector<std::string> &sourceLogs, size_t &entries);

// Writes the gzip-compressed copy of a file (zlib's default level, as logrotate uses).
bool WriteGzipCopy(const std::string &from, const std::string &to);

} // namespace vendrel
