/*
 * Serves both ways of reading a log: ScanLog hands a stream to the scanner for its format, and
 * EntryBody later rebuilds one entry's lines from that entry's own bytes. EntryBody has to undo
 * quotes, escapes and prefixes just as the scan did, so a change on one side needs its match on
 * the other. Nothing is kept between calls, and the flags matter to the stderr format alone.
 */
#include "log_scanner.h"

#include "log_message.h"
#include "log_prefix.h"
#include "log_records.h"
#include "log_text.h"
#include "record_scanners.h"
#include "stderr_scanner.h"

#include <algorithm>

namespace vendrel {

LogScanResult ScanLog(LogByteReader &reader, LogFormat format, const FoundEntrySink &onEntry) {
    switch (format) {
    case LogFormat::Stderr:
        return ScanStderrLog(reader, onEntry);
    case LogFormat::Csvlog:
        return ScanCsvlog(reader, onEntry);
    case LogFormat::Jsonlog:
        return ScanJsonlog(reader, onEntry);
    case LogFormat::None:
        break;
    }
    // LogFormat::None gives an ok result without entries.
    return {};
}

bool EntryBody(LogFormat format, std::string_view bytes, uint8_t flags, std::string &body) {
    body.clear();
    std::string message;
    std::string_view rest;
    double durationMs = 0.0;
    switch (format) {
    case LogFormat::Stderr: {
        // An entry that is a header line alone is valid and has an empty body.
        const size_t headerEnd = bytes.find('\n');
        if (headerEnd == std::string_view::npos)
            return true;
        // Its lines carry the shape of its header's prefix.
        size_t prefixEnd = 0;
        if (!ReadAutoExplainHeader(bytes.substr(0, headerEnd), durationMs, prefixEnd))
            return false;
        const std::string_view linePrefix = bytes.substr(0, prefixEnd);
        size_t pos = headerEnd + 1;
        while (pos < bytes.size()) {
            size_t end = bytes.find('\n', pos);
            if (end == std::string_view::npos)
                end = bytes.size();
            std::string_view line = bytes.substr(pos, end - pos);
            pos = end + 1;
            size_t length = 0;
            // The flag alone does not settle it: a line of a prefixed entry that lacks the
            // prefix's shape goes to StripOneTab instead.
            if ((flags & kEntryPrefixedLines) && StartsWithSameShape(line, linePrefix, length))
                line = StripTabOrEscape(line.substr(length));
            else if (flags & (kEntryPrefixedLines | kEntryTabbed))
                line = StripOneTab(line);
            body += line;
            body += '\n';
        }
        return true;
    }
    case LogFormat::Csvlog: {
        std::string record(bytes);
        // An odd count means the record ends inside its message, so a closing quote is added
        // before CsvField reads it, as CsvlogScanner::Finish does.
        if (!QuotesBalanced(static_cast<size_t>(std::count(record.begin(), record.end(), '"'))))
            record += '"';
        std::string_view field;
        if (!CsvField(record, kCsvMessage, field))
            return false;
        AppendCsvValue(field, message);
        break;
    }
    case LogFormat::Jsonlog: {
        JsonlogFields fields;
        if (!ReadJsonlogLine(bytes, fields) || !AppendJsonString(fields.message, message))
            return false;
        break;
    }
    case LogFormat::None:
        return false;
    }
    if (!SplitMessage(message, durationMs, rest))
        return false;
    body.assign(rest);
    EndWithLineBreak(body);
    return true;
}

} // namespace vendrel
