// One indexed plan read back from its log: its entry's bytes (pread, or from the nearest
// gzip access point), its message as the log reader reads it, decoded by the plan file's
// rules. This is what a window or a command parses when an entry is chosen.
#pragma once

#include "formats/plan_input.h"
#include "log_index.h"

#include <string>

namespace vendrel {

// input: the plan alone (text, its one plan, the log's duration, the query text). False
// with a message when the file cannot be read back or the entry holds no readable plan.
bool ReadLogEntry(const LogIndex &index, const LogEntry &entry, PlanInput &input,
                  std::u16string &error);

} // namespace vendrel
