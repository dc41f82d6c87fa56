/*
 * Turns csvlog and jsonlog streams into found entries. ForEachStreamLine feeds each line to a
 * scanner object, which drops records that are not auto_explain's, splits the message into
 * duration and body, and calls the sink. A csvlog record may span lines, so its scanner carries
 * state and needs a Finish call at the end; a jsonlog record is one line. The message and body
 * buffers are reused, so a sink must copy or swap out the body before it returns.
 */
#include "record_scanners.h"

#include "log_message.h"
#include "log_prefix.h"
#include "log_records.h"
#include "log_stream_lines.h"
#include "log_text.h"

#include <algorithm>

namespace vendrel {

namespace {

// Views a literal, so it stays valid after the entry that refers to it is gone.
constexpr std::u16string_view kCutJsonlogLine =
    u"jsonlog の行が JSON オブジェクトとして完結していません。";

class CsvlogScanner {
public:
    explicit CsvlogScanner(const FoundEntrySink &sink) : m_sink(sink) {}

    bool Line(std::string_view line, uint64_t begin, uint64_t end) {
        const size_t quotes = static_cast<size_t>(std::count(line.begin(), line.end(), '"'));
        // With no record open, a balanced line is a whole record and is read in place, without a
        // copy.
        if (m_record.empty() && QuotesBalanced(quotes))
            return Record(line, begin, end);
        if (m_record.empty())
            m_begin = begin;
        m_record += line;
        m_record += '\n';
        // A doubled quote adds two and leaves the parity alone. An opening line with 27 quotes, a
        // plan line with 2 and a last line with 1 run 27, 29, 30, so the record closes at the
        // third.
        m_quotes += quotes;
        if (!QuotesBalanced(m_quotes))
            return true;
        const bool more = Record(m_record, m_begin, end);
        // Cleared only after Record returns, since Record reads its fields as views into m_record.
        // An empty m_record also marks that no record is open.
        m_record.clear();
        m_quotes = 0;
        return more;
    }

    // A record cut off inside its message: what is there.
    bool Finish(uint64_t end) {
        if (m_record.empty())
            return true;
        // The total is odd here, so one more quote closes the open field.
        m_record += '"';
        return Record(m_record, m_begin, end);
    }

private:
    bool Record(std::string_view record, uint64_t begin, uint64_t end) {
        std::string_view field;
        // The field is still raw, hence the opening quote in the test; other messages are dropped
        // before any unquoting.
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
        // The view is taken after EndWithLineBreak, because a change to m_body could move its
        // bytes.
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
            // A line that cannot be read still reaches the sink, with its range and the reason but
            // no body, duration or timestamp.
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

LogScanResult ScanCsvlog(LogByteReader &reader, const FoundEntrySink &onEntry) {
    LogScanResult result;
    CsvlogScanner scanner(onEntry);
    bool more = true;
    // ForEachStreamLine returns true both at the end of the stream and when the sink stops it, so
    // more is kept to tell them apart.
    result.ok = ForEachStreamLine(
        reader,
        [&](std::string_view line, uint64_t begin, uint64_t end) {
            more = scanner.Line(line, begin, end);
            return more;
        },
        result.error);
    // Finish runs only after a full read: after a stop the sink must not be called again.
    if (result.ok && more)
        scanner.Finish(reader.Position());
    return result;
}

LogScanResult ScanJsonlog(LogByteReader &reader, const FoundEntrySink &onEntry) {
    LogScanResult result;
    JsonlogScanner scanner(onEntry);
    // No state crosses lines here, so nothing is left to flush once the stream ends.
    result.ok = ForEachStreamLine(
        reader,
        [&](std::string_view line, uint64_t begin, uint64_t end) {
            return scanner.Line(line, begin, end);
        },
        result.error);
    return result;
}

} // namespace vendrel
