/*
 * Cuts a stderr log stream into auto_explain entries and hands them to a sink. ScanStderrLog feeds
 * lines to StderrScanner, which starts by following one entry at a time through m_current. Once
 * the line after a header shows that lines carry a prefix of their own, it switches for good to
 * one open entry per process, found through m_byPid. In both modes m_queue owns the entries and
 * Flush passes them on from its front. A false from the sink travels back through the calls to the
 * line reader's callback.
 */
#include "stderr_scanner.h"

#include "log_message.h"
#include "log_prefix.h"
#include "log_stream_lines.h"
#include "log_text.h"

#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vendrel {

namespace {

// The stderr log: each entry is a header line and the lines that continue it. When every
// line carries a prefix, each line goes to the process its prefix names, so that entries
// of processes writing at the same time stay apart.
class StderrScanner {
public:
    // The sink is kept by reference, so it must outlive the scanner.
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
        // Lines outside an entry are dropped until the next header.
        if (!m_current)
            return true;
        OpenEntry &entry = *m_current;
        if (!entry.sawFirstLine) {
            entry.sawFirstLine = true;
            // The header's prefix shape at the start of its first line means that continuation
            // lines are prefixed too, unless the rest is itself a log message line: then a new
            // message has begun and this entry ends below without a body.
            size_t length = 0;
            if (!entry.prefix.empty() && StartsWithSameShape(line, entry.prefix, length) &&
                !IsLogMessageLineBytes(line.substr(length))) {
                EnterPrefixedMode(entry);
                return PrefixedLine(line, begin, end);
            }
            // The first line settles how the entry ends. A tabbed entry runs until a line without
            // a tab and loses one tab per line; any other runs until a log message line and keeps
            // its tabs.
            if (line.starts_with('\t'))
                entry.flags |= kEntryTabbed;
        }
        const bool continues =
            (entry.flags & kEntryTabbed) ? line.starts_with('\t') : !IsLogMessageLineBytes(line);
        if (continues) {
            Append(entry, (entry.flags & kEntryTabbed) ? line.substr(1) : line, begin, end);
            return true;
        }
        // Cleared before Close, which may move the entry to m_spare, where the next Open can take
        // it for another header.
        m_current = nullptr;
        return Close(entry);
    }

    bool Finish() {
        // The end of the log completes whatever is still open. All are marked before the one
        // Flush, so no open entry at the front holds back those behind it.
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

        // Clears what Open and Append add to or may leave unset. The time key, duration and range
        // are not touched here because Open overwrites them.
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
        // A copy, since the entry and its prefix are recycled while this shape is still compared
        // with every later line.
        m_linePrefix = entry.prefix;
        entry.flags |= kEntryPrefixedLines;
        m_byPid[entry.pid] = &entry;
        m_lastPid = entry.pid;
        // From now on the entry is reached by its process id, so Line's single-entry path must not
        // hold it as well.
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
        // The queue holds pointers, so this address stays good for m_current and m_byPid while the
        // queue grows or the entry moves to m_spare.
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
        // Adjoining lines grow one piece; a gap starts another. With a header at 0-100, a line at
        // 100-140 and, after another process's line, one at 200-230, the pieces are 0-140 and
        // 200-230, while the range is 0-230 and spans the foreign bytes.
        if (entry.found.pieces.back().end == begin)
            entry.found.pieces.back().end = end;
        else
            entry.found.pieces.push_back({begin, end});
        entry.found.range.end = end;
    }

    bool PrefixedLine(std::string_view line, uint64_t begin, uint64_t end) {
        double durationMs = 0.0;
        size_t prefixEnd = 0;
        if (ReadAutoExplainHeader(line, durationMs, prefixEnd)) {
            const int32_t pid = FindProcessId(line.substr(0, prefixEnd));
            m_lastPid = pid;
            // A process has one open entry at most, so its new header completes the old one. Close
            // must come first: it removes the old entry from m_byPid before the new one takes the
            // same key.
            if (OpenEntry *entry = OpenOf(pid); entry && !Close(*entry))
                return false;
            OpenEntry &entry = Open(line, prefixEnd, durationMs, begin, end);
            m_byPid[pid] = &entry;
            return true;
        }
        size_t length = 0;
        if (!StartsWithSameShape(line, m_linePrefix, length)) {
            // A message whose prefix has another shape: its lines belong to no entry.
            if (IsLogMessageLineBytes(line)) {
                // Entries of other processes stay open; only the unprefixed lines that follow this
                // message are kept out of them.
                m_lastPid = kNoProcess;
                return true;
            }
            // A line without the prefix continues the last prefixed line's process.
            if (OpenEntry *entry = OpenOf(m_lastPid))
                Append(*entry, StripOneTab(line), begin, end);
            return true;
        }
        const int32_t pid = FindProcessId(line.substr(0, length));
        m_lastPid = pid;
        const std::string_view rest = line.substr(length);
        OpenEntry *entry = OpenOf(pid);
        if (!entry)
            return true;
        // A new message from the same process ends its entry. The message itself is dropped, as
        // are its further lines, because the process then has no open entry.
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
        // An entry closed before prefixed mode was never in the map. One that is there must leave
        // before Flush recycles it, or the process's next line would be appended to a reused
        // entry.
        if (const auto found = m_byPid.find(entry.pid);
            found != m_byPid.end() && found->second == &entry)
            m_byPid.erase(found);
        return Flush();
    }

    // Entries leave in the order of their headers, each once it is complete.
    bool Flush() {
        // An open entry at the front holds back closed ones behind it. If process 10's header
        // comes before process 20's and 20 finishes first, 20 waits until 10 closes.
        while (!m_queue.empty() && m_queue.front()->closed) {
            OpenEntry &entry = *m_queue.front();
            FoundEntry &found = entry.found;
            found.flags = entry.flags;
            // A single piece always equals the range, so the list is kept only when the entry is
            // split.
            if (found.pieces.size() > 1)
                found.flags |= kEntryInPieces;
            else
                found.pieces.clear();
            found.timestamp = entry.timestamp;
            found.pid = entry.pid;
            found.body = entry.body;
            // Good only during the sink's call: the entry goes to m_spare right after it, and its
            // next use clears this string.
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
    static constexpr int32_t kNoProcess = -1; // no entry takes the lines that follow
};

} // namespace

LogScanResult ScanStderrLog(LogByteReader &reader, const FoundEntrySink &onEntry) {
    LogScanResult result;
    StderrScanner scanner(onEntry);
    bool more = true;
    result.ok = ForEachStreamLine(
        reader,
        [&](std::string_view line, uint64_t begin, uint64_t end) {
            more = scanner.Line(line, begin, end);
            return more;
        },
        result.error);
    // Entries still queued are given out only after a complete read, not after a read error or
    // once the sink has asked to stop.
    if (result.ok && more)
        scanner.Finish();
    return result;
}

} // namespace vendrel
