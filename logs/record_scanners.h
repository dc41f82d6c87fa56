// The entries of the csvlog and jsonlog destinations: one record each, the entry in its
// message, with the process id and timestamp in their own fields.
#pragma once

#include "log_scanner.h"

namespace vendrel {

LogScanResult ScanCsvlog(LogByteReader &reader, const FoundEntrySink &onEntry);
LogScanResult ScanJsonlog(LogByteReader &reader, const FoundEntrySink &onEntry);

} // namespace vendrel
