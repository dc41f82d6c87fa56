// One pass over a log's bytes that finds its auto_explain entries: where each lies in the
// file, its header's duration, its timestamp and process, and its lines after the header
// (unquoted or unescaped, without prefixes), which are handed over and then dropped.
#pragma once

#include "log_bytes.h"
#include "log_format.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vendrel {

struct ByteRange {
    uint64_t begin = 0;
    uint64_t end = 0;
};

// Flags of an entry that say how its bytes are read back.
enum EntryFlag : uint8_t {
    kEntryInPieces = 1,      // lines of other processes lie between its lines
    kEntryTabbed = 2,        // its continuation lines start with a tab
    kEntryPrefixedLines = 4, // every line carries the log's prefix
};

struct FoundEntry {
    ByteRange range;               // from its header line to its last line
    std::vector<ByteRange> pieces; // its lines, when others lie between them
    uint8_t flags = 0;
    double durationMs = 0.0;    // NaN when the header's figure was no number
    std::string_view timestamp; // as written
    int64_t timeKey = 0;
    int32_t pid = 0;
    std::string_view body; // the lines after the header, each ended by '\n'
    // The string behind body, which the sink may swap with an empty one of its own (the
    // scan reuses whatever it gets back) instead of copying the body.
    std::string *bodyStorage = nullptr;
    // Set for an entry that cannot be read at all (a jsonlog line cut short): why.
    std::u16string_view unreadable;
};

struct LogScanResult {
    bool ok = true;
    std::u16string error; // when !ok
};

// onEntry returns false to stop the scan (the caller has what it wanted).
using FoundEntrySink = std::function<bool(FoundEntry &)>;

LogScanResult ScanLog(LogByteReader &reader, LogFormat format, const FoundEntrySink &onEntry);

// The lines after the header of an entry read back from its bytes (the range, or its
// pieces joined), as the scan handed them over.
bool EntryBody(LogFormat format, std::string_view bytes, uint8_t flags, std::string &body);

} // namespace vendrel
