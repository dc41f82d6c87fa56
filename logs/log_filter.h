// Which of a log's entries the log list shows, and in what order: a filter over the
// index's records and texts alone (no entry is read back), and a sort by one column.
// Both answer for a million entries well within a keystroke's time: texts are shared
// between entries, so each distinct text is looked at once.
#pragma once

#include "log_index.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vendrel {

struct LogEntryFilter {
    // Found anywhere in the entry's query line, letters in either case (UTF-8).
    std::string queryText;
    // Found in any node's name of the entry's plan.
    std::string nodeText;
    std::optional<double> minMs; // entries without a figure fail it
    // Time keys (log_prefix.h), both ends included; entries without a time fail either.
    std::optional<int64_t> fromTime;
    std::optional<int64_t> toTime;
};

// The entries that pass, as indices into index.Entries(), in index order.
std::vector<uint32_t> FilterLogEntries(const LogIndex &index, const LogEntryFilter &filter);

// The columns the list sorts by.
enum class LogEntryKey { Number, Duration, Nodes, Root, Query, Time, Process };

// The order of the texts the entries name (root names and query lines), by text id.
// Ordering a log's distinct texts takes longer than sorting its entries by number, so it
// is made once per log, on the indexing thread, not at each click on a header.
struct LogTextOrder {
    std::vector<uint32_t> rank;
};
LogTextOrder OrderLogTexts(const LogIndex &index);

// The positions of `entries` (indices into index.Entries()) in the order of the key;
// entries that compare equal keep their order in `entries`, in either direction. An
// entry without a figure or a time sorts before every one with one. Without textOrder,
// a sort by a text orders the texts first.
std::vector<int> SortLogEntries(const LogIndex &index, const std::vector<uint32_t> &entries,
                                LogEntryKey key, bool ascending,
                                const LogTextOrder *textOrder = nullptr);

// Which end of a range a time is read for: "10:05" to the end of that minute.
enum class RangeEnd { From, To };

// The time key of a "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS" typed into the filter, read
// in the zone the log writes its times in (the zone of zoneSample, a timestamp of the
// log as written). Nothing when the text is not such a time.
std::optional<int64_t> ReadFilterTime(std::string_view text, std::string_view zoneSample,
                                      RangeEnd end);

} // namespace vendrel
