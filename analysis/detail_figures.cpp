/*
 * Turns the text lines PostgreSQL prints under a plan node into numbers. NumberAfter finds a key
 * and parses what follows it; the buffer, timing, worker and WAL readers build on it, mostly
 * through CountAfter. ReadNodeDetails sorts a node's lines into NodeDetails, while ReadNodeBlocks
 * takes the first buffer line and stops. Both rely on line order: the node's own figures stand
 * before worker figures, child role lines and plan summary lines. No state is kept between calls.
 */
#include "analysis/detail_figures.h"

#include "plan/text_util.h"

namespace vendrel {

namespace {

// A missing key and a printed 0 both give 0, so callers can add the result without a check. Any
// fraction is cut off.
int64_t CountAfter(std::u16string_view line, std::u16string_view key) {
    const std::optional<double> value = NumberAfter(line, key);
    return value ? static_cast<int64_t>(*value) : 0;
}

// A line that starts a worker's block or ends the node's own lines: what follows it is
// not the node's own.
bool EndsOwnLines(std::u16string_view line) {
    // RoleOfLine gives Child for ordinary lines, so another role means that a child's heading has
    // begun.
    return line.starts_with(u"Worker ") || RoleOfLine(line) != NodeRole::Child ||
           IsPlanSummaryLine(line);
}

// "I/O Timings: shared read=1.2 write=0.3, temp read=…" (or, before PostgreSQL 16,
// "I/O Timings: read=1.2 write=0.3"): every read and write time of the line.
void AddIoLine(std::u16string_view line, NodeDetails &details) {
    // NumberAfter returns one match per call, so the line is cut at commas and each group is read
    // alone. "shared read=1.2 write=0.3, temp read=0.5" adds 1.2 and 0.5 to ioReadMs and 0.3 to
    // ioWriteMs.
    size_t from = 0;
    while (from < line.size()) {
        size_t end = line.find(u',', from);
        if (end == std::u16string_view::npos)
            end = line.size();
        const std::u16string_view part = line.substr(from, end - from);
        details.ioReadMs += NumberAfter(part, u"read=").value_or(0.0);
        details.ioWriteMs += NumberAfter(part, u"write=").value_or(0.0);
        from = end + 1;
    }
}

} // namespace

// The first match that starts a word decides: if no number can be read behind it, the result is
// none and later matches are not tried.
std::optional<double> NumberAfter(std::u16string_view line, std::u16string_view key) {
    size_t at = line.find(key);
    // A key must start a word: "read=" is not the end of "dirtied=" … "shared read=".
    while (at != std::u16string_view::npos && at > 0 && !IsSpace(line[at - 1]) &&
           line[at - 1] != u':' && line[at - 1] != u',')
        at = line.find(key, at + 1);
    if (at == std::u16string_view::npos)
        return std::nullopt;
    double value = 0.0;
    // A return of 0 means nothing was read, which keeps an unreadable figure apart from a printed
    // 0.
    if (ReadDouble(line.substr(at + key.size()), value) == 0)
        return std::nullopt;
    return value;
}

// Keys such as read= occur under several groups, so the group word at the start of each comma part
// picks the counters. "Buffers: shared hit=5, temp read=3 written=4" adds 5 to sharedHit, 3 to
// tempRead and 4 to tempWritten. Other groups are ignored.
void AddBufferLine(std::u16string_view line, BlockCounts &counts) {
    size_t from = line.find(u':');
    from = from == std::u16string_view::npos ? 0 : from + 1;
    while (from < line.size()) {
        size_t end = line.find(u',', from);
        if (end == std::u16string_view::npos)
            end = line.size();
        // With the space after a colon or comma still in place, starts_with would miss the group
        // word.
        const std::u16string_view part = Trim(line.substr(from, end - from));
        if (part.starts_with(u"shared ")) {
            counts.sharedHit += CountAfter(part, u"hit=");
            counts.sharedRead += CountAfter(part, u"read=");
            counts.sharedDirtied += CountAfter(part, u"dirtied=");
            counts.sharedWritten += CountAfter(part, u"written=");
        } else if (part.starts_with(u"local ")) {
            counts.localHit += CountAfter(part, u"hit=");
            counts.localRead += CountAfter(part, u"read=");
            counts.localDirtied += CountAfter(part, u"dirtied=");
            counts.localWritten += CountAfter(part, u"written=");
        } else if (part.starts_with(u"temp ")) {
            counts.tempRead += CountAfter(part, u"read=");
            counts.tempWritten += CountAfter(part, u"written=");
        }
        // After the last part this is one past the size, which ends the loop.
        from = end + 1;
    }
}

// "Worker 1:  actual time=0.02..7.5 rows=40 loops=2" gives worker 1, totalMs 7.5, rows 40 and
// loops 2.
std::optional<WorkerLine> ReadWorkerLine(std::u16string_view line) {
    if (!line.starts_with(u"Worker "))
        return std::nullopt;
    const size_t colon = line.find(u':');
    if (colon == std::u16string_view::npos)
        return std::nullopt;
    int64_t worker = 0;
    // 7 is the length of "Worker ", so only the text up to the colon is parsed.
    if (ReadInt64(line.substr(7, colon - 7), worker) == 0)
        return std::nullopt;
    const std::u16string_view rest = line.substr(colon + 1);
    const std::optional<double> loops = NumberAfter(rest, u"loops=");
    if (!loops)
        return std::nullopt; // a worker's sort or hash line, not its figures
    WorkerLine figures;
    figures.worker = static_cast<int32_t>(worker);
    figures.loops = static_cast<int64_t>(*loops);
    figures.rows = NumberAfter(rest, u"rows=").value_or(0.0);
    // The time is a pair, and only the total behind the dots is kept. Without a time totalMs stays
    // 0.
    if (const size_t time = rest.find(u"time="); time != std::u16string_view::npos) {
        const size_t dots = rest.find(u"..", time);
        if (dots != std::u16string_view::npos)
            ReadDouble(rest.substr(dots + 2), figures.totalMs);
    }
    return figures;
}

// A new prefix also needs its first letter in the test below, or its lines end up as Child.
NodeRole RoleOfLine(std::u16string_view line) {
    // Most lines are none of these; the first letter tells without a comparison.
    if (line.empty() || (line[0] != u'I' && line[0] != u'S' && line[0] != u'C'))
        return NodeRole::Child;
    if (line.starts_with(u"InitPlan "))
        return NodeRole::InitPlan;
    if (line.starts_with(u"SubPlan "))
        return NodeRole::SubPlan;
    // The size test also guarantees CteNameOfLine at least one character behind the prefix.
    if (line.starts_with(u"CTE ") && line.size() > 4)
        return NodeRole::Cte;
    return NodeRole::Child;
}

// The result is a view into line and lives no longer than that text; it is empty for other lines.
std::u16string_view CteNameOfLine(std::u16string_view line) {
    return RoleOfLine(line) == NodeRole::Cte ? Trim(line.substr(4)) : std::u16string_view();
}

bool IsPlanSummaryLine(std::u16string_view line) {
    if (line.empty() || (line[0] != u'J' && line[0] != u'S' && line[0] != u'T'))
        return false;
    return line == u"JIT:" || line.starts_with(u"Serialization:") ||
           (line.starts_with(u"Trigger ") && Contains(line, u": time="));
}

// Stopping at a worker's line keeps a worker's buffers from being taken for the node's.
BlockCounts ReadNodeBlocks(const PlanNode &node) {
    BlockCounts counts;
    for (const std::u16string_view line : node.detailLines()) {
        if (EndsOwnLines(line))
            break;
        if (line.starts_with(u"Buffers:")) {
            AddBufferLine(line, counts);
            break;
        }
    }
    return counts;
}

NodeDetails ReadNodeDetails(const PlanNode &node, uint8_t parts) {
    NodeDetails details;
    // Turns false at the first worker line with figures. From then on only further worker figures
    // are taken, since other lines there may describe a worker.
    bool own = true;
    // A new kind of line needs its first letter in the set below. C, J and T are there only for
    // lines that end the node's own.
    for (const std::u16string_view line : node.detailLines()) {
        // Most lines (Output, Filter, Sort Key, ...) hold nothing read here; their first
        // letter says so without a comparison.
        if (line.empty() ||
            std::u16string_view(u"BCHIJRSTW").find(line[0]) == std::u16string_view::npos)
            continue;
        if (std::optional<WorkerLine> worker = ReadWorkerLine(line)) {
            details.workers.push_back(*worker);
            own = false;
            continue;
        }
        if (!own || line.starts_with(u"Worker "))
            continue;
        if (EndsOwnLines(line))
            break;
        const bool workers = (parts & kWorkerFigures) != 0;
        const bool removed = (parts & kRemovedRows) != 0;
        // The worker counts are optionals set only when their line is present, so 0 launched
        // differs from no line at all.
        if (workers && line.starts_with(u"Workers Planned:"))
            details.workersPlanned = CountAfter(line, u"Planned:");
        else if (workers && line.starts_with(u"Workers Launched:"))
            details.workersLaunched = CountAfter(line, u"Launched:");
        else if (workers && line == u"Single Copy: true")
            details.singleCopy = true;
        else if ((parts & kHeapFetches) && line.starts_with(u"Heap Fetches:"))
            details.heapFetches = CountAfter(line, u"Fetches:");
        else if (removed && line.starts_with(u"Rows Removed by Filter:"))
            details.removedByFilter = CountAfter(line, u"Filter:");
        else if (removed && line.starts_with(u"Rows Removed by Join Filter:"))
            details.removedByJoinFilter = CountAfter(line, u"Filter:");
        else if (removed && line.starts_with(u"Rows Removed by Index Recheck:"))
            details.removedByRecheck = CountAfter(line, u"Recheck:");
        else if ((parts & kBlockCounts) && line.starts_with(u"Buffers:"))
            AddBufferLine(line, details.blocks);
        else if ((parts & kIoTimings) && line.starts_with(u"I/O Timings:"))
            AddIoLine(line.substr(12), details);
        else if ((parts & kWalFigures) && line.starts_with(u"WAL:")) {
            details.walRecords += CountAfter(line, u"records=");
            details.walBytes += CountAfter(line, u"bytes=");
        }
    }
    return details;
}

} // namespace vendrel
