// The entries of the stderr log: any log_line_prefix, continuation lines with or without
// their tab, and syslog's copies with a prefix on every line, whose processes' lines may
// be interleaved.
#pragma once

#include "log_scanner.h"

namespace vendrel {

LogScanResult ScanStderrLog(LogByteReader &reader, const FoundEntrySink &onEntry);

} // namespace vendrel
