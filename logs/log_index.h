// The index of one server log, or of several read as one (a rotated set): a small fixed
// record per auto_explain entry, built in one pass over the files with bounded memory.
// Nothing of an entry is decoded or rendered while indexing; a chosen entry is read back
// from its bytes (log_entry_reader.h). A window can hold a million records, sort and
// filter them by their fields, and show their texts from the index alone.
#pragma once

#include "log_bytes.h"
#include "log_format.h"
#include "log_prefix.h"
#include "log_scanner.h"
#include "query_groups.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vendrel {

// One plan of an auto_explain entry (an entry in JSON form can hold several).
struct LogEntry {
    // Its bytes in its file's (decompressed) bytes, from its header line to its last line;
    // for an entry in pieces, begin is the index of its pieces (LogIndex::Pieces).
    uint64_t begin = 0;
    uint64_t end = 0;
    double durationMs = NAN;  // the header's figure as written; NaN when it was no number
    double executionMs = NAN; // the plan's "Execution Time:", NaN when none
    int64_t timeKey = kUnknownTime;
    int32_t pid = 0; // 0 when unknown
    uint32_t nodeCount = 0;
    uint32_t rootName = 0; // texts of the index (LogIndex::Text)
    uint32_t queryLine = 0;
    uint32_t timestamp = 0; // LogIndex::Timestamp
    uint16_t file = 0;
    uint8_t flags = 0;       // EntryFlag
    uint8_t planInEntry = 0; // which plan of its entry
    uint32_t nodeNames = 0;  // every node's name, one a line (LogIndex::Text)
    uint32_t queryGroup = 0; // in LogIndex::QueryGroups

    // The figure a plan list shows: the log's duration, else the plan's execution time.
    double ShownMs() const { return std::isnan(durationMs) ? executionMs : durationMs; }
};

// A million entries take 72 MB: the record stays this small.
static_assert(sizeof(LogEntry) == 72);

struct LogFile {
    std::string path;
    LogFormat format = LogFormat::None;
    std::shared_ptr<GzipAccessPoints> accessPoints; // gzip files only
    std::string linePrefix;                         // the prefix every line carries, when they do
};

enum class LogIndexing {
    KeepEntries,   // the index holds every entry afterwards
    StreamEntries, // each entry is there only while onEntry has it (a listing of any length)
    // As StreamEntries, and the entries' queries are grouped (QueryGroups) as they pass.
    StreamQueryGroups,
};

struct LogIndexFailure;
struct LogIndexProgress;

class LogIndex {
public:
    const std::vector<LogEntry> &Entries() const { return m_entries; }
    const std::vector<LogFile> &Files() const { return m_files; }
    const std::vector<ByteRange> &Pieces(const LogEntry &entry) const;
    // The entries grouped by query, in the order first seen; none after StreamEntries.
    const std::vector<QueryGroup> &QueryGroups() const { return m_grouper.FirstSeen(); }
    // Root names, node names and query lines (shared between the entries that have the same).
    std::string_view Text(uint32_t id) const { return *m_texts[id]; }
    std::string_view Timestamp(const LogEntry &entry) const;

    // Entries found but not readable (a jsonlog line cut short), and why the first was not.
    size_t UnreadCount() const { return m_unread; }
    const std::u16string &FirstUnreadError() const { return m_firstUnreadError; }

private:
    friend class LogIndexBuilder;
    friend bool
    BuildLogIndex(const std::vector<std::string> &, LogIndex &, LogIndexFailure &,
                  const std::function<bool(const LogIndex &, const struct LogEntry &)> &,
                  LogIndexing, LogIndexProgress *);
    uint32_t Intern(std::string_view text);
    uint32_t AddTimestamp(std::string_view text);

    std::vector<LogEntry> m_entries;
    std::vector<LogFile> m_files;
    std::vector<std::vector<ByteRange>> m_pieces;
    // Looked up by string_view: most texts are there already, and need no copy.
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>()(text);
        }
    };
    std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>> m_textIds;
    std::vector<const std::string *> m_texts;
    std::string m_timestamps; // each as a length byte and its characters
    size_t m_unread = 0;
    std::u16string m_firstUnreadError;
    QueryGrouper m_grouper;
};

// Called with each entry as soon as it is indexed; false stops the indexing.
using LogEntryIndexed = std::function<bool(const LogIndex &, const LogEntry &)>;

// The format of a file's log, from its first (decompressed) bytes; None for a file that is
// no log. False with a message when the file cannot be read.
bool RecognizeLogFile(const std::string &path, LogFormat &format, std::u16string &error);

struct LogIndexFailure {
    std::string path; // the file that failed
    std::u16string message;
};

// How far an indexing on another thread has come, and the way to stop it: the watcher
// reads bytesRead against totalBytes while the indexing adds to it, and sets stop.
struct LogIndexProgress {
    std::atomic<uint64_t> bytesRead{0};  // of the files as stored (compressed, for gzip)
    std::atomic<uint64_t> totalBytes{0}; // the files' sizes, known before reading starts
    std::atomic<bool> stop{false};
};

// The failure's message of an indexing stopped through LogIndexProgress::stop.
inline constexpr std::u16string_view kLogIndexingStoppedMessage = u"ログの読み込みを中止しました。";

// Indexes the logs as one, in time order: the files ordered by their first entry's time
// (files without one keep their place after the others), entries in file order within
// each. False with the failure when a file is no log or cannot be read, or when stopped
// through progress; the entries indexed before stay in index.
bool BuildLogIndex(const std::vector<std::string> &paths, LogIndex &index, LogIndexFailure &failure,
                   const LogEntryIndexed &onEntry = {},
                   LogIndexing indexing = LogIndexing::KeepEntries,
                   LogIndexProgress *progress = nullptr);

// The sentence the window shows for entries that could not be read; empty when none.
std::u16string UnreadEntriesWarning(const LogIndex &index);

} // namespace vendrel
