#include "log_scanner.h"

#include "log_prefix.h"
#include "log_read_ahead.h"
#include "log_records.h"
#include "log_text.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <unordered_map>

namespace vendrel {

namespace {

constexpr size_t kChunkBytes = 4 << 20;
// Chunks read ahead of the scan, plus the one being scanned.
constexpr size_t kChunksAhead = 4;
constexpr std::u16string_view kCutJsonlogLine =
    u"jsonlog の行が JSON オブジェクトとして完結していません。";

// Calls f(line, begin, end) for each line of the stream (without its '\n'; end is past it),
// read in chunks ahead of the scan; only a line that runs over a chunk's end is copied.
// f returns false to stop. False with a message when the stream cannot be read.
template <class F> bool ForEachStreamLine(LogByteReader &reader, F &&f, std::u16string &error) {
    LogReadAhead chunks(reader, kChunkBytes, kChunksAhead);
    std::string carry; // the start of a line that runs on into the next chunk
    uint64_t carryBegin = 0;
    uint64_t base = 0; // the stream offset of the chunk's first byte
    for (;;) {
        std::string_view chunk;
        const LogReadStatus status = chunks.Next(chunk, error);
        if (status == LogReadStatus::Failed)
            return false;
        if (status == LogReadStatus::End) {
            if (!carry.empty())
                f(std::string_view(carry), carryBegin, base);
            return true;
        }
        size_t pos = 0;
        const char *data = chunk.data();
        while (pos < chunk.size()) {
            const void *found = std::memchr(data + pos, '\n', chunk.size() - pos);
            if (!found) {
                if (carry.empty())
                    carryBegin = base + pos;
                carry.append(data + pos, chunk.size() - pos);
                break;
            }
            const size_t lineEnd = static_cast<size_t>(static_cast<const char *>(found) - data);
            bool more = true;
            if (carry.empty()) {
                more = f(chunk.substr(pos, lineEnd - pos), base + pos, base + lineEnd + 1);
            } else {
                carry.append(data + pos, lineEnd - pos);
                more = f(std::string_view(carry), carryBegin, base + lineEnd + 1);
                carry.clear();
            }
            if (!more)
                return true;
            pos = lineEnd + 1;
        }
        base += chunk.size();
    }
}

std::string_view StripOneTab(std::string_view line) {
    if (line.starts_with('\t'))
        line.remove_prefix(1);
    return line;
}

// After a line's prefix: a tab, or the "#011" syslog writes for it.
std::string_view StripTabOrEscape(std::string_view rest) {
    if (rest.starts_with('\t'))
        rest.remove_prefix(1);
    else if (rest.starts_with("#011"))
        rest.remove_prefix(4);
    return rest;
}

// The stderr log: each entry is a header line and the lines that continue it. When every
// line carries a prefix, each line goes to the process its prefix names, so that entries
// of processes writing at the same time stay apart.
class StderrScanner {
public:
    explicit StderrScanner(const FoundEntrySink &sink) : m_sink(sink) {}

    bool Line(std::string_view line, uint64_t begin, uint64_t end) {
        if (m_prefixed)
            return PrefixedLine(line, begin, end);
        double durationMs = 0.0;
        size_t prefixEnd = 0;
        if (ReadAutoExplainHeader(line, durationMs, prefixEnd)) {
            // Another process's header before this entry's first line: the lines carry
            // their process in their prefix.
            if (m_current && !m_current->sawFirstLine && !m_current->prefix.empty() &&
                FindProcessId(line.substr(0, prefixEnd)) != m_current->pid &&
                SameShape(line, m_current->prefix)) {
                EnterPrefixedMode(*m_current);
                return PrefixedLine(line, begin, end);
            }
            if (m_current && !Close(*m_current))
                return false;
            m_current = &Open(line, prefixEnd, durationMs, begin, end);
            return true;
        }
        if (!m_current)
            return true;
        OpenEntry &entry = *m_current;
        if (!entry.sawFirstLine) {
            entry.sawFirstLine = true;
            size_t length = 0;
            if (!entry.prefix.empty() && StartsWithSameShape(line, entry.prefix, length) &&
                !IsLogMessageLineBytes(line.substr(length))) {
                EnterPrefixedMode(entry);
                return PrefixedLine(line, begin, end);
            }
            if (line.starts_with('\t'))
                entry.flags |= kEntryTabbed;
        }
        const bool continues =
            (entry.flags & kEntryTabbed) ? line.starts_with('\t') : !IsLogMessageLineBytes(line);
        if (continues) {
            Append(entry, (entry.flags & kEntryTabbed) ? line.substr(1) : line, begin, end);
            return true;
        }
        m_current = nullptr;
        return Close(entry);
    }

    bool Finish() {
        for (const std::unique_ptr<OpenEntry> &entry : m_queue)
            entry->closed = true;
        return Flush();
    }

private:
    struct OpenEntry {
        FoundEntry found;
        std::string prefix;
        std::string timestamp;
        std::string body;
        int32_t pid = 0;
        uint8_t flags = 0;
        bool sawFirstLine = false;
        bool closed = false;

        void Reset() {
            found.pieces.clear();
            found.flags = 0;
            prefix.clear();
            timestamp.clear();
            body.clear();
            pid = 0;
            flags = 0;
            sawFirstLine = false;
            closed = false;
        }
    };

    static bool SameShape(std::string_view line, std::string_view prefix) {
        size_t length = 0;
        return StartsWithSameShape(line, prefix, length);
    }

    // From here on every line is read as carrying the prefix of `entry`'s header.
    void EnterPrefixedMode(OpenEntry &entry) {
        m_prefixed = true;
        m_linePrefix = entry.prefix;
        entry.flags |= kEntryPrefixedLines;
        m_byPid[entry.pid] = &entry;
        m_lastPid = entry.pid;
        m_current = nullptr;
    }

    OpenEntry &Open(std::string_view line, size_t prefixEnd, double durationMs, uint64_t begin,
                    uint64_t end) {
        // Entries are recycled: their strings keep their room for the next one.
        if (m_spare.empty()) {
            m_queue.push_back(std::make_unique<OpenEntry>());
        } else {
            m_queue.push_back(std::move(m_spare.back()));
            m_spare.pop_back();
            m_queue.back()->Reset();
        }
        OpenEntry &entry = *m_queue.back();
        entry.prefix = line.substr(0, prefixEnd);
        const LogTimestamp time = FindTimestamp(entry.prefix);
        entry.timestamp = time.text;
        entry.found.timeKey = time.key;
        entry.pid = FindProcessId(entry.prefix);
        entry.found.durationMs = durationMs;
        entry.found.range = {begin, end};
        entry.found.pieces.push_back({begin, end});
        if (m_prefixed)
            entry.flags |= kEntryPrefixedLines;
        return entry;
    }

    void Append(OpenEntry &entry, std::string_view text, uint64_t begin, uint64_t end) {
        entry.body += text;
        entry.body += '\n';
        if (entry.found.pieces.back().end == begin)
            entry.found.pieces.back().end = end;
        else
            entry.found.pieces.push_back({begin, end});
        entry.found.range.end = end;
    }

    bool PrefixedLine(std::string_view line, uint64_t begin, uint64_t end) {
        size_t length = 0;
        if (!StartsWithSameShape(line, m_linePrefix, length)) {
            // A line without the prefix continues the last prefixed line's process.
            if (OpenEntry *entry = OpenOf(m_lastPid))
                Append(*entry, StripOneTab(line), begin, end);
            return true;
        }
        const int32_t pid = FindProcessId(line.substr(0, length));
        m_lastPid = pid;
        double durationMs = 0.0;
        size_t prefixEnd = 0;
        if (ReadAutoExplainHeader(line, durationMs, prefixEnd)) {
            if (OpenEntry *entry = OpenOf(pid); entry && !Close(*entry))
                return false;
            OpenEntry &entry = Open(line, prefixEnd, durationMs, begin, end);
            entry.pid = pid;
            m_byPid[pid] = &entry;
            return true;
        }
        const std::string_view rest = line.substr(length);
        OpenEntry *entry = OpenOf(pid);
        if (!entry)
            return true;
        if (IsLogMessageLineBytes(rest))
            return Close(*entry);
        Append(*entry, StripTabOrEscape(rest), begin, end);
        return true;
    }

    OpenEntry *OpenOf(int32_t pid) {
        const auto found = m_byPid.find(pid);
        return found == m_byPid.end() ? nullptr : found->second;
    }

    bool Close(OpenEntry &entry) {
        entry.closed = true;
        if (const auto found = m_byPid.find(entry.pid);
            found != m_byPid.end() && found->second == &entry)
            m_byPid.erase(found);
        return Flush();
    }

    // Entries leave in the order of their headers, each once it is complete.
    bool Flush() {
        while (!m_queue.empty() && m_queue.front()->closed) {
            OpenEntry &entry = *m_queue.front();
            FoundEntry &found = entry.found;
            found.flags = entry.flags;
            if (found.pieces.size() > 1)
                found.flags |= kEntryInPieces;
            else
                found.pieces.clear();
            found.timestamp = entry.timestamp;
            found.pid = entry.pid;
            found.body = entry.body;
            found.bodyStorage = &entry.body;
            const bool more = m_sink(found);
            m_spare.push_back(std::move(m_queue.front()));
            m_queue.pop_front();
            if (!more)
                return false;
        }
        return true;
    }

    const FoundEntrySink &m_sink;
    std::deque<std::unique_ptr<OpenEntry>> m_queue;
    std::vector<std::unique_ptr<OpenEntry>> m_spare;
    OpenEntry *m_current = nullptr;
    bool m_prefixed = false;
    std::string m_linePrefix;
    std::unordered_map<int32_t, OpenEntry *> m_byPid;
    int32_t m_lastPid = 0;
};

// The message's header line and the lines after it.
bool SplitMessage(std::string_view message, double &durationMs, std::string_view &body) {
    const size_t lineEnd = message.find('\n');
    size_t prefixEnd = 0;
    if (!ReadAutoExplainHeader(message.substr(0, lineEnd), durationMs, prefixEnd))
        return false;
    body = lineEnd == std::string_view::npos ? std::string_view() : message.substr(lineEnd + 1);
    return true;
}

void EndWithLineBreak(std::string &text) {
    if (!text.empty() && text.back() != '\n')
        text += '\n';
}

class CsvlogScanner {
public:
    explicit CsvlogScanner(const FoundEntrySink &sink) : m_sink(sink) {}

    bool Line(std::string_view line, uint64_t begin, uint64_t end) {
        const size_t quotes = static_cast<size_t>(std::count(line.begin(), line.end(), '"'));
        if (m_record.empty() && QuotesBalanced(quotes))
            return Record(line, begin, end);
        if (m_record.empty())
            m_begin = begin;
        m_record += line;
        m_record += '\n';
        m_quotes += quotes;
        if (!QuotesBalanced(m_quotes))
            return true;
        const bool more = Record(m_record, m_begin, end);
        m_record.clear();
        m_quotes = 0;
        return more;
    }

    // A record cut off inside its message: what is there.
    bool Finish(uint64_t end) {
        if (m_record.empty())
            return true;
        m_record += '"';
        return Record(m_record, m_begin, end);
    }

private:
    bool Record(std::string_view record, uint64_t begin, uint64_t end) {
        std::string_view field;
        if (!CsvField(record, kCsvMessage, field) || !field.starts_with("\"duration: "))
            return true;
        m_message.clear();
        AppendCsvValue(field, m_message);
        FoundEntry found;
        std::string_view body;
        if (!SplitMessage(m_message, found.durationMs, body))
            return true;
        m_body.assign(body);
        EndWithLineBreak(m_body);
        found.body = m_body;
        found.bodyStorage = &m_body;
        found.range = {begin, end};
        std::string_view time;
        if (CsvField(record, kCsvLogTime, time)) {
            const LogTimestamp stamp = FindTimestamp(time);
            found.timestamp = stamp.text;
            found.timeKey = stamp.key;
        }
        std::string_view pid;
        if (CsvField(record, kCsvProcessId, pid))
            found.pid = FindProcessId("[" + std::string(pid) + "]");
        return m_sink(found);
    }

    const FoundEntrySink &m_sink;
    std::string m_record;
    size_t m_quotes = 0;
    uint64_t m_begin = 0;
    std::string m_message;
    std::string m_body;
};

class JsonlogScanner {
public:
    explicit JsonlogScanner(const FoundEntrySink &sink) : m_sink(sink) {}

    bool Line(std::string_view line, uint64_t begin, uint64_t end) {
        const std::string_view record = TrimBytes(line);
        // The records of auto_explain; the others (connections, errors ...) are left alone.
        if (!record.starts_with('{') ||
            record.find("\"message\":\"duration: ") == std::string_view::npos)
            return true;
        FoundEntry found;
        found.range = {begin, end};
        JsonlogFields fields;
        m_message.clear();
        if (!ReadJsonlogLine(record, fields) || !AppendJsonString(fields.message, m_message)) {
            found.unreadable = kCutJsonlogLine;
            return m_sink(found);
        }
        std::string_view body;
        if (!SplitMessage(m_message, found.durationMs, body))
            return true;
        m_body.assign(body);
        EndWithLineBreak(m_body);
        found.body = m_body;
        found.bodyStorage = &m_body;
        const LogTimestamp stamp = FindTimestamp(fields.timestamp);
        found.timestamp = stamp.text;
        found.timeKey = stamp.key;
        found.pid = fields.pid;
        return m_sink(found);
    }

private:
    const FoundEntrySink &m_sink;
    std::string m_message;
    std::string m_body;
};

} // namespace

LogScanResult ScanLog(LogByteReader &reader, LogFormat format, const FoundEntrySink &onEntry) {
    LogScanResult result;
    switch (format) {
    case LogFormat::Stderr: {
        StderrScanner scanner(onEntry);
        bool more = true;
        result.ok = ForEachStreamLine(
            reader,
            [&](std::string_view line, uint64_t begin, uint64_t end) {
                more = scanner.Line(line, begin, end);
                return more;
            },
            result.error);
        if (result.ok && more)
            scanner.Finish();
        break;
    }
    case LogFormat::Csvlog: {
        CsvlogScanner scanner(onEntry);
        bool more = true;
        result.ok = ForEachStreamLine(
            reader,
            [&](std::string_view line, uint64_t begin, uint64_t end) {
                more = scanner.Line(line, begin, end);
                return more;
            },
            result.error);
        if (result.ok && more)
            scanner.Finish(reader.Position());
        break;
    }
    case LogFormat::Jsonlog: {
        JsonlogScanner scanner(onEntry);
        result.ok = ForEachStreamLine(
            reader,
            [&](std::string_view line, uint64_t begin, uint64_t end) {
                return scanner.Line(line, begin, end);
            },
            result.error);
        break;
    }
    case LogFormat::None:
        break;
    }
    return result;
}

bool EntryBody(LogFormat format, std::string_view bytes, uint8_t flags, std::string &body) {
    body.clear();
    std::string message;
    std::string_view rest;
    double durationMs = 0.0;
    switch (format) {
    case LogFormat::Stderr: {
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
