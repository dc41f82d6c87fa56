#include "log_filter.h"

#include "log_prefix.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace vendrel {

namespace {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return LowerAscii(c); });
    return lower;
}

// Whether `needle` (already lower case) stands in `text`, letters in either case. Bytes
// of UTF-8 beyond ASCII compare as they are.
bool ContainsIgnoringCase(std::string_view text, std::string_view needle) {
    if (needle.empty())
        return true;
    const auto found = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                                   [](char a, char b) { return LowerAscii(a) == b; });
    return found != text.end();
}

// The index's text of each entry's node names. The index holds every name only in its
// newer form; until then the root's name stands for them.
template <class Entry> uint32_t NodeNamesText(const Entry &entry) {
    if constexpr (requires { entry.nodeNames; })
        return entry.nodeNames;
    else
        return entry.rootName;
}

// Whether texts of the index hold a needle, each distinct text searched once.
class TextMatches {
public:
    TextMatches(const LogIndex &index, std::string_view needle)
        : m_index(index), m_needle(LowerAscii(needle)) {}

    bool Active() const { return !m_needle.empty(); }

    bool Holds(uint32_t text) {
        if (text >= m_known.size())
            m_known.resize(std::max<size_t>(text + 1, m_known.size() * 2), kUnknown);
        uint8_t &known = m_known[text];
        if (known == kUnknown)
            known = ContainsIgnoringCase(m_index.Text(text), m_needle) ? kYes : kNo;
        return known == kYes;
    }

private:
    static constexpr uint8_t kNo = 0, kYes = 1, kUnknown = 2;
    const LogIndex &m_index;
    std::string m_needle;
    std::vector<uint8_t> m_known;
};

// Each text's place among the distinct texts the entries use, so that a sort by a text
// compares numbers.
std::vector<uint32_t> TextRanks(const LogIndex &index, const std::vector<uint32_t> &entries,
                                uint32_t LogEntry::*field) {
    std::vector<uint32_t> used;
    std::vector<uint8_t> seen;
    for (const uint32_t k : entries) {
        const uint32_t text = index.Entries()[k].*field;
        if (text >= seen.size())
            seen.resize(std::max<size_t>(text + 1, seen.size() * 2), 0);
        if (!seen[text]) {
            seen[text] = 1;
            used.push_back(text);
        }
    }
    std::sort(used.begin(), used.end(),
              [&index](uint32_t a, uint32_t b) { return index.Text(a) < index.Text(b); });
    std::vector<uint32_t> rank(seen.size(), 0);
    for (size_t r = 0; r < used.size(); ++r)
        rank[used[r]] = static_cast<uint32_t>(r);
    return rank;
}

template <class Key, class KeyOf>
std::vector<int> SortByKey(const std::vector<uint32_t> &entries, bool ascending, KeyOf keyOf) {
    std::vector<std::pair<Key, int>> keyed(entries.size());
    for (size_t k = 0; k < entries.size(); ++k)
        keyed[k] = {keyOf(entries[k]), static_cast<int>(k)};
    std::sort(keyed.begin(), keyed.end(), [ascending](const auto &a, const auto &b) {
        if (a.first != b.first)
            return ascending ? a.first < b.first : b.first < a.first;
        return a.second < b.second;
    });
    std::vector<int> order(keyed.size());
    for (size_t k = 0; k < keyed.size(); ++k)
        order[k] = keyed[k].second;
    return order;
}

bool Digits(std::string_view text, size_t at, size_t count, int &value) {
    value = 0;
    for (size_t k = at; k < at + count; ++k) {
        if (k >= text.size() || text[k] < '0' || text[k] > '9')
            return false;
        value = value * 10 + (text[k] - '0');
    }
    return true;
}

// What follows the clock in a timestamp as written: " UTC", "+09", " +0900" or nothing.
std::string_view ZoneOf(std::string_view sample) {
    const LogTimestamp found = FindTimestamp(sample);
    std::string_view text = found.text;
    // "YYYY-MM-DD HH:MM:SS", then a fraction, then the zone.
    if (text.size() < 19 || text[4] != '-')
        return {};
    size_t at = 19;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
    }
    return text.substr(at);
}

} // namespace

std::string_view NodeNamesOf(const LogIndex &index, const LogEntry &entry) {
    return index.Text(NodeNamesText(entry));
}

std::vector<uint32_t> FilterLogEntries(const LogIndex &index, const LogEntryFilter &filter) {
    TextMatches query(index, filter.queryText);
    TextMatches nodes(index, filter.nodeText);
    const std::vector<LogEntry> &entries = index.Entries();
    std::vector<uint32_t> passing;
    passing.reserve(entries.size());
    for (size_t k = 0; k < entries.size(); ++k) {
        const LogEntry &entry = entries[k];
        if (filter.minMs) {
            const double ms = entry.ShownMs();
            if (std::isnan(ms) || ms < *filter.minMs)
                continue;
        }
        if ((filter.fromTime || filter.toTime) &&
            (entry.timeKey == kUnknownTime ||
             (filter.fromTime && entry.timeKey < *filter.fromTime) ||
             (filter.toTime && entry.timeKey > *filter.toTime)))
            continue;
        if (query.Active() && !query.Holds(entry.queryLine))
            continue;
        if (nodes.Active() && !nodes.Holds(NodeNamesText(entry)))
            continue;
        passing.push_back(static_cast<uint32_t>(k));
    }
    return passing;
}

std::vector<int> SortLogEntries(const LogIndex &index, const std::vector<uint32_t> &entries,
                                LogEntryKey key, bool ascending) {
    const std::vector<LogEntry> &all = index.Entries();
    switch (key) {
    case LogEntryKey::Number:
        break;
    case LogEntryKey::Duration:
        return SortByKey<double>(entries, ascending, [&all](uint32_t k) {
            const double ms = all[k].ShownMs();
            return std::isnan(ms) ? -std::numeric_limits<double>::infinity() : ms;
        });
    case LogEntryKey::Nodes:
        return SortByKey<uint32_t>(entries, ascending,
                                   [&all](uint32_t k) { return all[k].nodeCount; });
    case LogEntryKey::Root:
    case LogEntryKey::Query: {
        const auto field = key == LogEntryKey::Root ? &LogEntry::rootName : &LogEntry::queryLine;
        const std::vector<uint32_t> rank = TextRanks(index, entries, field);
        return SortByKey<uint32_t>(entries, ascending,
                                   [&](uint32_t k) { return rank[all[k].*field]; });
    }
    case LogEntryKey::Time:
        return SortByKey<int64_t>(entries, ascending,
                                  [&all](uint32_t k) { return all[k].timeKey; });
    case LogEntryKey::Process:
        return SortByKey<int32_t>(entries, ascending, [&all](uint32_t k) { return all[k].pid; });
    }
    // By number: the entries are in index order already.
    std::vector<int> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    if (!ascending)
        std::reverse(order.begin(), order.end());
    return order;
}

std::optional<int64_t> ReadFilterTime(std::string_view text, std::string_view zoneSample,
                                      RangeEnd end) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    const bool seconds = text.size() == 19;
    if (text.size() != 16 && !seconds)
        return std::nullopt;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!Digits(text, 0, 4, year) || text[4] != '-' || !Digits(text, 5, 2, month) ||
        text[7] != '-' || !Digits(text, 8, 2, day) || (text[10] != ' ' && text[10] != 'T') ||
        !Digits(text, 11, 2, hour) || text[13] != ':' || !Digits(text, 14, 2, minute) ||
        (seconds && (text[16] != ':' || !Digits(text, 17, 2, second))))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    std::string written(text.substr(0, 10));
    written += ' ';
    written += text.substr(11, 5);
    written += seconds ? std::string(text.substr(16, 3)) : std::string(":00");
    written += ZoneOf(zoneSample);
    const LogTimestamp read = FindTimestamp(written);
    if (read.key == kUnknownTime)
        return std::nullopt;
    if (end == RangeEnd::From)
        return read.key;
    // Through the last microsecond of the second or minute given.
    return read.key + (seconds ? 999'999 : 59'999'999);
}

} // namespace vendrel
