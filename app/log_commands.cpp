/*
 * Serves the commands whose input is a server log, printing results as UTF-8 on stdout and
 * messages on stderr. IsServerLog and IsLogBeyondPlanFile let the callers choose between this path
 * and the ordinary plan reader. LogToText, ListLogs and QueryGroupsOfLogs hand BuildLogIndex a
 * callback that runs once per entry and stops the pass by returning false; ReadLastLogPlan builds
 * the index without one and passes the last entry back to its caller. The printing functions
 * return 0, 1 on failure or when no entry was found, or 3 when the result is out but some entries
 * were unread, so the unread warning comes last.
 */
#include "log_commands.h"

#include "command_line.h"

#include "logs/log_decoding.h"
#include "logs/log_entry_reader.h"
#include "logs/log_index.h"
#include "logs/query_groups.h"
#include "plan/plan_parser.h"
#include "platform/file_names.h"
#include "windowcore/plan_file_reader.h"

#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace vendrel {

namespace {

// Must equal the constant of the same name in headless_commands.cpp: RunHeadlessCommand returns
// either one as the exit status.
constexpr int kSomeEntriesUnread = 3;
// A log without a plan holds no plan, as the window says of it.
constexpr std::u16string_view kNoEntriesMessage = kParseFailedMessage;
constexpr std::u16string_view kOutputFailedMessage = u"出力を書き込めませんでした。";
constexpr std::u16string_view kQueriesNeedFilesMessage =
    u"--queries はサーバーログのファイルを読みます。標準入力は読めません。";
// A threshold, not a cap: it is tested after a row is appended, so a block may exceed it by part
// of that row.
constexpr size_t kOutputBlock = 64 * 1024;

std::string PathOf(const QString &name) {
    return FileNameToBytes(name).toStdString();
}

// The subject goes out as raw path bytes, and an empty one drops the prefix. The result is always
// 1, so error paths can return the call directly; those that only warn ignore it and return 3.
int Fail(std::string_view subject, std::u16string_view message) {
    std::string line = "vendrel: ";
    if (!subject.empty())
        line.append(subject).append(": ");
    line += QString::fromUtf16(message.data(), static_cast<qsizetype>(message.size()))
                .toUtf8()
                .toStdString();
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    return 1;
}

// A field of a tab-separated line: its own tabs and line breaks would split the row. Text
// that is not ASCII is decoded by the plan file's rules.
void AppendField(std::string &line, std::string_view bytes) {
    // Optimistic ASCII pass: the field is sized up front and filled in place. The first byte of
    // 0x80 or more discards that work and decodes the whole field instead, since the decoder needs
    // all its bytes. The blanking loop then begins at start, leaving the tabs between earlier
    // columns alone.
    const size_t start = line.size();
    line.resize(start + bytes.size());
    char *out = line.data() + start;
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            line.resize(start);
            line += LogBytesAsUtf8(bytes);
            for (size_t k = start; k < line.size(); ++k)
                if (line[k] == '\t' || line[k] == '\n' || line[k] == '\r')
                    line[k] = ' ';
            return;
        }
        *out++ = c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
    }
}

template <class Number> void AppendNumber(std::string &line, Number value) {
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    line.append(buffer, result.ptr);
}

// The first five columns match those List prints for other inputs; timestamp and pid follow. An
// unknown duration (NaN) or a pid of 0 leaves its column empty but keeps the tab, so a row always
// has seven columns.
void AppendRow(std::string &line, size_t number, const LogIndex &index, const LogEntry &entry) {
    AppendNumber(line, number);
    line += '\t';
    if (const double ms = entry.ShownMs(); !std::isnan(ms))
        AppendNumber(line, ms);
    line += '\t';
    AppendNumber(line, entry.nodeCount);
    line += '\t';
    AppendField(line, index.Text(entry.rootName));
    line += '\t';
    AppendField(line, index.Text(entry.queryLine));
    line += '\t';
    AppendField(line, index.Timestamp(entry));
    line += '\t';
    if (entry.pid != 0)
        AppendNumber(line, entry.pid);
    line += '\n';
}

// A sum or mean of durations to the microsecond the server prints them in: the sums'
// last binary digits say nothing.
void AppendMs(std::string &line, double ms) {
    // For example, 0.1 + 0.2 prints as 0.300 here, where AppendNumber's shortest exact form would
    // give 0.30000000000000004.
    char buffer[64];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, ms, std::chars_format::fixed, 3);
    line.append(buffer, result.ptr);
}

} // namespace

// A file that cannot be recognized also gives false and its error is dropped; the caller then
// takes the ordinary reading path, which reports its own failure.
bool IsServerLog(const QString &name) {
    if (name == QStringView(u"-"))
        return false;
    LogFormat format = LogFormat::None;
    std::u16string error;
    return RecognizeLogFile(PathOf(name), format, error) && format != LogFormat::None;
}

// True for a log over the plan file size limit, or a gzip one of any size. Any other log gives
// false, and ToText and ReadPlan then read it like a plan file.
bool IsLogBeyondPlanFile(const QString &name) {
    if (!IsServerLog(name))
        return false;
    if (static_cast<uint64_t>(QFileInfo(name).size()) > kPlanFileSizeLimit)
        return true;
    LogByteReader reader;
    std::u16string error;
    return reader.Open(PathOf(name), error) && reader.IsGzip();
}

int LogToText(const QString &name) {
    const std::string path = PathOf(name);
    LogIndex index;
    LogIndexFailure failure;
    size_t written = 0;
    bool failed = false;
    const bool built = BuildLogIndex(
        {path}, index, failure,
        [&](const LogIndex &index, const LogEntry &entry) {
            PlanInput input;
            std::u16string error;
            if (!ReadLogEntry(index, entry, input, error)) {
                // The callback records its own failure and sets failed, so the check after the
                // pass does not depend on what BuildLogIndex returns for a stopped one.
                failure = {path, error};
                failed = true;
                return false;
            }
            const PlanInputEntry &plan = input.plans.front();
            std::u16string_view text =
                std::u16string_view(*input.text).substr(plan.begin, plan.end - plan.begin);
            while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r'))
                text.remove_suffix(1);
            // Trailing line breaks are gone by now, so plans "A\n\n" and "B" come out as
            // "A\n\nB\n": one blank line between plans, none at the end.
            std::string out = written++ > 0 ? "\n" : "";
            out += QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()))
                       .toUtf8()
                       .toStdString();
            out += '\n';
            failed = std::fwrite(out.data(), 1, out.size(), stdout) != out.size();
            if (failed)
                failure = {{}, std::u16string(kOutputFailedMessage)};
            return !failed;
        },
        LogIndexing::StreamEntries);
    // Buffered output may fail only here, so a successful fwrite is not enough. Flushing first
    // also puts the plans already written ahead of any message.
    if (std::fflush(stdout) != 0)
        return Fail({}, kOutputFailedMessage);
    if (!built || failed)
        return Fail(failure.path, failure.message);
    if (written == 0)
        return Fail(path, index.UnreadCount() > 0 ? std::u16string_view(index.FirstUnreadError())
                                                  : kNoEntriesMessage);
    const std::u16string warning = UnreadEntriesWarning(index);
    if (warning.empty())
        return 0;
    Fail(path, warning);
    return kSomeEntriesUnread;
}

int ListLogs(const QStringList &names) {
    std::vector<std::string> paths;
    for (const QString &name : names)
        paths.push_back(PathOf(name));
    LogIndex index;
    LogIndexFailure failure;
    size_t number = 0;
    bool outputFailed = false;
    std::string out;
    // Lines go out in blocks as they are made: a log of any length streams through.
    const auto flush = [&out, &outputFailed] {
        // Once a write has failed, later blocks are dropped unwritten, and the callback's return
        // value ends the pass.
        outputFailed = outputFailed || std::fwrite(out.data(), 1, out.size(), stdout) != out.size();
        out.clear();
    };
    const bool built = BuildLogIndex(
        paths, index, failure,
        [&](const LogIndex &index, const LogEntry &entry) {
            // Numbering runs on across all the files and does not restart with each.
            AppendRow(out, ++number, index, entry);
            if (out.size() >= kOutputBlock)
                flush();
            return !outputFailed;
        },
        LogIndexing::StreamEntries);
    flush();
    if (outputFailed || std::fflush(stdout) != 0)
        return Fail({}, kOutputFailedMessage);
    if (!built)
        return Fail(failure.path, failure.message);
    // The unread count and warning cover all the files together, so a single path is named only
    // when there is just one.
    const std::string subject = paths.size() == 1 ? paths.front() : std::string();
    if (number == 0)
        return Fail(subject, index.UnreadCount() > 0 ? std::u16string_view(index.FirstUnreadError())
                                                     : kNoEntriesMessage);
    const std::u16string warning = UnreadEntriesWarning(index);
    if (warning.empty())
        return 0;
    Fail(subject, warning);
    return kSomeEntriesUnread;
}

int QueryGroupsOfLogs(const QStringList &names) {
    std::vector<std::string> paths;
    for (const QString &name : names) {
        // Checked for every name before any log is opened, so a "-" in any position fails without
        // partial output.
        if (name == QString::fromUtf16(kStandardInputName))
            return Fail("-", kQueriesNeedFilesMessage);
        paths.push_back(PathOf(name));
    }
    LogIndex index;
    LogIndexFailure failure;
    size_t entries = 0;
    const bool built = BuildLogIndex(
        paths, index, failure,
        [&entries](const LogIndex &, const LogEntry &) {
            ++entries;
            return true;
        },
        LogIndexing::StreamQueryGroups);
    if (!built)
        return Fail(failure.path, failure.message);
    const std::string subject = paths.size() == 1 ? paths.front() : std::string();
    if (entries == 0)
        return Fail(subject, index.UnreadCount() > 0 ? std::u16string_view(index.FirstUnreadError())
                                                     : kNoEntriesMessage);
    std::string out = "fingerprint\tcount\ttotal_ms\tmean_ms\tmax_ms\tslowest\tquery\n";
    std::vector<QueryGroup> groups(index.QueryGroups().begin(), index.QueryGroups().end());
    // Largest total time first; the stable sort keeps groups with equal totals in the index's
    // order.
    std::stable_sort(groups.begin(), groups.end(), [](const QueryGroup &a, const QueryGroup &b) {
        return a.totalMs > b.totalMs;
    });
    for (const QueryGroup &group : groups) {
        out += FingerprintText(group.fingerprint);
        out += '\t';
        AppendNumber(out, group.count);
        out += '\t';
        // MeanMs is dereferenced only for a group with timed entries. Otherwise three tabs stand
        // in for the four empty columns, and the tab before the query completes them.
        if (group.timed > 0) {
            AppendMs(out, group.totalMs);
            out += '\t';
            AppendMs(out, *group.MeanMs());
            out += '\t';
            AppendMs(out, group.maxMs);
            out += '\t';
            AppendNumber(out, group.slowest);
        } else {
            out += "\t\t\t";
        }
        out += '\t';
        AppendField(out, group.queryLine);
        out += '\n';
    }
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        return Fail({}, kOutputFailedMessage);
    const std::u16string warning = UnreadEntriesWarning(index);
    if (warning.empty())
        return 0;
    Fail(subject, warning);
    return kSomeEntriesUnread;
}

// Needs the entries kept in the index, so it does not use a streaming mode. On false the message
// is already on stderr; warning is set only on success, for the caller to report after its result.
bool ReadLastLogPlan(const QString &name, PlanInput &input, std::u16string &warning) {
    const std::string path = PathOf(name);
    LogIndex index;
    LogIndexFailure failure;
    if (!BuildLogIndex({path}, index, failure)) {
        Fail(failure.path, failure.message);
        return false;
    }
    if (index.Entries().empty()) {
        Fail(path, index.UnreadCount() > 0 ? std::u16string_view(index.FirstUnreadError())
                                           : kNoEntriesMessage);
        return false;
    }
    std::u16string error;
    if (!ReadLogEntry(index, index.Entries().back(), input, error)) {
        Fail(path, error);
        return false;
    }
    warning = UnreadEntriesWarning(index);
    return true;
}

} // namespace vendrel
