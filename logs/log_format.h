// Which kind of server log a file is, told from its first (decompressed) bytes.
#pragma once

#include <string_view>

namespace vendrel {

enum class LogFormat {
    None,    // no log: a plan file, read as plan files are
    Stderr,  // the stderr or file log, any log_line_prefix (also syslog's copies)
    Csvlog,  // the csvlog destination
    Jsonlog, // the jsonlog destination
};

// How many first bytes RecognizeLog wants to see (fewer when the file is shorter).
inline constexpr size_t kLogRecognitionBytes = 64 * 1024;

LogFormat RecognizeLog(std::string_view firstBytes);

} // namespace vendrel
