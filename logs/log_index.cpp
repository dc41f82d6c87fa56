/*
 * Builds the index of one or more server logs. The format of every file is recognised first, and
 * several files are put in the order of their first entries' times; then each is scanned, and the
 * entries found pass through a pipeline to a builder that adds one record per plan. Records stay
 * small because texts are interned and named by id, and timestamps are named by their offset in
 * one shared string. A stop request or the entry callback can end the work early, the first as a
 * failure and the second as a success.
 */
#include "log_index.h"

#include "entry_pipeline.h"
#include "entry_summary.h"
#include "plan/format.h"

#include <algorithm>
#include <filesystem>
#include <numeric>

namespace vendrel {

namespace {

constexpr std::u16string_view kNotALogMessage =
    u"PostgreSQL のサーバーログ(stderr、csvlog、jsonlog)ではありません。";
constexpr std::u16string_view kTooManyFilesMessage = u"一度に読めるログは 65535 個までです。";

// The first entry's time of a log: what orders the files of a set.
int64_t FirstEntryTime(const std::string &path, LogFormat format, const std::atomic<bool> *stop) {
    LogByteReader reader;
    std::u16string error;
    // Stays unknown when the file cannot be opened or no entry is found, which puts the file after
    // those with a time.
    int64_t time = kUnknownTime;
    if (!reader.Open(path, error))
        return time;
    // No byte counter is passed, so this extra reading does not add to the progress; the scan
    // proper counts the same bytes later.
    reader.Watch(nullptr, stop);
    ScanLog(reader, format, [&time](FoundEntry &found) {
        time = found.timeKey;
        return false;
    });
    return time;
}

} // namespace

// For an entry in pieces, begin is a place in m_pieces and not a byte offset. Other entries get
// the static empty list, so the returned reference is valid in either case.
const std::vector<ByteRange> &LogIndex::Pieces(const LogEntry &entry) const {
    static const std::vector<ByteRange> kNone;
    if (!(entry.flags & kEntryInPieces) || entry.begin >= m_pieces.size())
        return kNone;
    return m_pieces[static_cast<size_t>(entry.begin)];
}

std::string_view LogIndex::Timestamp(const LogEntry &entry) const {
    if (entry.timestamp >= m_timestamps.size())
        return {};
    // A length byte stands before each text. It is read as unsigned, since lengths above 127 would
    // turn negative where char is signed.
    const size_t length = static_cast<unsigned char>(m_timestamps[entry.timestamp]);
    return std::string_view(m_timestamps).substr(entry.timestamp + 1, length);
}

uint32_t LogIndex::Intern(std::string_view text) {
    if (const auto found = m_textIds.find(text); found != m_textIds.end())
        return found->second;
    const auto added =
        m_textIds.emplace(std::string(text), static_cast<uint32_t>(m_texts.size())).first;
    // The id given above is the size of m_texts before this push, so it is also the text's place
    // here. The pointer leads to the map's own key, so both containers must be emptied together.
    m_texts.push_back(&added->first);
    return added->second;
}

uint32_t LogIndex::AddTimestamp(std::string_view text) {
    // Offset 0 is kept for "none", so that a default entry has none.
    if (m_timestamps.empty())
        m_timestamps.push_back('\0');
    // The margin leaves room for a length byte and 255 bytes of text within 32-bit offsets. Beyond
    // it, entries simply get no timestamp.
    if (text.empty() || m_timestamps.size() > UINT32_MAX - 256)
        return 0;
    // The length must fit in one byte. A first text of 23 bytes is stored at offset 1, after the
    // reserved byte, and the next one at 25.
    text = text.substr(0, 255);
    const auto at = static_cast<uint32_t>(m_timestamps.size());
    m_timestamps.push_back(static_cast<char>(text.size()));
    m_timestamps += text;
    return at;
}

// Turns each entry the scan finds into the index's records.
class LogIndexBuilder {
public:
    LogIndexBuilder(LogIndex &index, const LogEntryIndexed &onEntry, LogIndexing indexing)
        : m_index(index), m_onEntry(onEntry), m_streaming(indexing != LogIndexing::KeepEntries),
          m_grouping(indexing != LogIndexing::StreamEntries) {
        m_index.Intern({}); // text 0: none
    }
    // The texts seen are remembered for the indexing only.
    ~LogIndexBuilder() { m_index.m_grouper.ForgetTexts(); }

    // False only when the callback asks to stop; an unreadable entry is counted and the indexing
    // goes on.
    bool Add(FoundEntry &found, uint16_t file) {
        if (!found.unreadable.empty())
            return CountUnread(found.unreadable);
        // Done when the next entry arrives, not after the callback, so the last entry handed over
        // keeps its record and texts until then.
        if (m_streaming)
            Forget();
        EntrySummary &summary = m_summary;
        SummarizeEntry(found.durationMs, found.body, summary);
        if (summary.reading == EntryReading::Unreadable)
            return CountUnread(summary.error);
        LogEntry entry;
        entry.begin = found.range.begin;
        entry.end = found.range.end;
        if (found.flags & kEntryInPieces) {
            // Several ranges do not fit in begin and end, so begin takes the place the pieces are
            // about to get: 0 for the first such entry.
            entry.begin = m_index.m_pieces.size();
            entry.end = 0;
            m_index.m_pieces.push_back(std::move(found.pieces));
        }
        entry.durationMs = found.durationMs;
        entry.timeKey = found.timeKey;
        entry.pid = found.pid;
        entry.timestamp = m_index.AddTimestamp(found.timestamp);
        entry.file = file;
        entry.flags = found.flags;
        // The plans of one entry share its range, time and process, so the same record is filled
        // again for each. planInEntry has eight bits, which limits the records to plans 0 to 255.
        for (size_t k = 0; k < summary.plans.size() && k <= UINT8_MAX; ++k) {
            const EntryPlanSummary &plan = summary.plans[k];
            entry.executionMs = plan.executionMs;
            entry.nodeCount = static_cast<uint32_t>(std::min<size_t>(plan.nodeCount, UINT32_MAX));
            entry.rootName = m_index.Intern(plan.rootName);
            entry.queryLine = m_index.Intern(plan.queryLine);
            entry.nodeNames = m_index.Intern(plan.nodeNames);
            entry.planInEntry = static_cast<uint8_t>(k);
            ++m_numbered;
            if (m_grouping) {
                // NaN means that the entry has no figure, and the grouper is told so with an empty
                // optional.
                const double shown = entry.ShownMs();
                entry.queryGroup = m_index.m_grouper.Add(
                    static_cast<uint32_t>(std::min<size_t>(m_numbered, UINT32_MAX)), plan.queryText,
                    std::isnan(shown) ? std::nullopt : std::optional(shown));
            }
            // Stored before the callback runs, so that the callback can look the record's texts up
            // in the index. If it returns false, the entry's remaining plans are not added.
            m_index.m_entries.push_back(entry);
            if (m_onEntry && !m_onEntry(m_index, m_index.m_entries.back()))
                return false;
        }
        return true;
    }

private:
    // While streaming, the entries handed over before, and their texts past a bound.
    void Forget() {
        // Records hold places in m_pieces and offsets in m_timestamps, so the three are emptied
        // together.
        m_index.m_entries.clear();
        m_index.m_pieces.clear();
        m_index.m_timestamps.clear();
        if (m_index.m_texts.size() > kStreamedTextsKept) {
            m_index.m_textIds.clear();
            m_index.m_texts.clear();
            // Puts the empty text back as id 0, which stands for no text.
            m_index.Intern({});
        }
    }

    // Texts kept for reuse while streaming: repeated statements are found, not copied.
    static constexpr size_t kStreamedTextsKept = 65536;

    bool CountUnread(std::u16string_view error) {
        // Only the first error is kept, for the warning; later ones just raise the count.
        if (m_index.m_unread++ == 0)
            m_index.m_firstUnreadError = error;
        return true;
    }

    LogIndex &m_index;
    const LogEntryIndexed &m_onEntry;
    bool m_streaming = false;
    bool m_grouping = false;
    size_t m_numbered = 0; // entries so far, also those a stream has forgotten
    EntrySummary m_summary;
};

bool RecognizeLogFile(const std::string &path, LogFormat &format, std::u16string &error) {
    format = LogFormat::None;
    LogByteReader reader;
    if (!reader.Open(path, error))
        return false;
    std::string start(kLogRecognitionBytes, '\0');
    size_t filled = 0;
    // One read may give fewer bytes than asked for, so reading goes on until the buffer is full or
    // the file ends or fails.
    while (filled < start.size()) {
        size_t got = 0;
        const LogReadStatus status =
            reader.Read(start.data() + filled, start.size() - filled, got, error);
        // A gzip file broken past its first bytes is still recognised; its scan says so.
        if (status == LogReadStatus::Failed && filled + got == 0)
            return false;
        filled += got;
        if (status != LogReadStatus::Ok)
            break;
    }
    // Cuts off the zero bytes left over when the file is shorter than the buffer.
    start.resize(filled);
    format = RecognizeLog(start);
    // A read failure tolerated above may have left its message here.
    error.clear();
    return true;
}

// Every file must be recognised before any is scanned, so one that is no log fails the call before
// any entry is handed over. A failure during the scans leaves the records made so far in the
// index.
bool BuildLogIndex(const std::vector<std::string> &paths, LogIndex &index, LogIndexFailure &failure,
                   const LogEntryIndexed &onEntry, LogIndexing indexing,
                   LogIndexProgress *progress) {
    index = LogIndex();
    const auto stopped = [progress] {
        return progress && progress->stop.load(std::memory_order_relaxed);
    };
    // Records name their file in sixteen bits.
    if (paths.size() > UINT16_MAX) {
        failure = {paths.front(), std::u16string(kTooManyFilesMessage)};
        return false;
    }
    std::vector<LogFile> files;
    std::vector<int64_t> firstTimes;
    for (const std::string &path : paths) {
        LogFile file;
        file.path = path;
        std::u16string error;
        if (!RecognizeLogFile(path, file.format, error)) {
            failure = {path, error};
            return false;
        }
        if (file.format == LogFormat::None) {
            failure = {path, std::u16string(kNotALogMessage)};
            return false;
        }
        // Finding the first time costs an extra scan, which a single file does not need.
        firstTimes.push_back(paths.size() > 1 ? FirstEntryTime(path, file.format,
                                                               progress ? &progress->stop : nullptr)
                                              : 0);
        files.push_back(std::move(file));
        if (progress) {
            std::error_code sizeError;
            const uintmax_t size = std::filesystem::file_size(path, sizeError);
            // If the size cannot be read, the total is merely smaller; indexing does not depend on
            // it.
            if (!sizeError)
                progress->totalBytes.fetch_add(size, std::memory_order_relaxed);
        }
    }
    std::vector<size_t> order(files.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Files with a known time come first, by time; ties and files without a time keep the order
    // given. First times of 30, unknown and 10 give the order 2, 0, 1.
    std::stable_sort(order.begin(), order.end(), [&firstTimes](size_t a, size_t b) {
        const bool aKnown = firstTimes[a] != kUnknownTime;
        const bool bKnown = firstTimes[b] != kUnknownTime;
        if (aKnown != bKnown)
            return aKnown;
        return aKnown && firstTimes[a] < firstTimes[b];
    });
    // All files are in place before the first scan, so references to them hold and a record's file
    // number is the place after sorting.
    for (const size_t k : order)
        index.m_files.push_back(std::move(files[k]));

    LogIndexBuilder builder(index, onEntry, indexing);
    for (size_t k = 0; k < index.m_files.size(); ++k) {
        LogFile &file = index.m_files[k];
        LogByteReader reader;
        std::u16string error;
        if (!reader.Open(file.path, error)) {
            failure = {file.path, error};
            return false;
        }
        if (progress)
            reader.Watch(&progress->bytesRead, &progress->stop);
        // Entries are read back while indexing goes on: the points so far serve them.
        file.accessPoints = reader.AccessPoints();
        // The entries are made into records on a second thread while the scan goes on.
        EntryPipeline pipeline([&builder, k](FoundEntry &found) {
            return builder.Add(found, static_cast<uint16_t>(k));
        });
        const LogScanResult scan = ScanLog(
            reader, file.format, [&pipeline](FoundEntry &found) { return pipeline.Push(found); });
        // What was found before a failure is indexed too.
        const bool consumerStopped = !pipeline.Finish();
        if (!scan.ok) {
            failure = {file.path, scan.error};
            return false;
        }
        // A stopped reader acts as if the file had ended, so the scan can succeed on part of a
        // file; only this check tells the two apart.
        if (stopped()) {
            failure = {file.path, std::u16string(kLogIndexingStoppedMessage)};
            return false;
        }
        if (consumerStopped)
            break;
    }
    // Also catches a stop set when the loop was left early or there were no paths, in which case
    // there is no file to name.
    if (stopped()) {
        failure = {paths.empty() ? std::string() : paths.front(),
                   std::u16string(kLogIndexingStoppedMessage)};
        return false;
    }
    return true;
}

std::u16string UnreadEntriesWarning(const LogIndex &index) {
    if (index.UnreadCount() == 0)
        return {};
    // The count is capped because %d is given a 32-bit number.
    return Format(u"ログの auto_explain 項目のうち %d 件を読めませんでした。%s",
                  static_cast<int32_t>(std::min<size_t>(index.UnreadCount(), INT32_MAX)),
                  std::u16string_view(index.FirstUnreadError()));
}

} // namespace vendrel
