#include "log_filter.h"

#include "log_prefix.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <initializer_list>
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

// A text to sort, with eight of its bytes (from the offset being sorted by) in one number.
struct TextToSort {
    uint64_t bytes;
    std::string_view text;
    uint32_t id;
};

uint64_t EightBytesAt(std::string_view text, size_t offset) {
    uint64_t bytes = 0;
    for (size_t k = offset; k < offset + 8; ++k)
        bytes = bytes << 8 | (k < text.size() ? static_cast<unsigned char>(text[k]) : 0u);
    return bytes;
}

// Sorts texts by their bytes, eight at a time: the texts of a log share long beginnings
// ("SELECT ... FROM "), which a sort comparing whole texts would read again and again
// from all over memory. Texts that agree on eight bytes go on to the next eight; the
// ranges still to sort are kept in a list, not in calls, since texts may agree for pages.
void SortTexts(std::vector<TextToSort> &texts) {
    struct Range {
        size_t begin, end, offset;
    };
    std::vector<Range> pending = {{0, texts.size(), 0}};
    while (!pending.empty()) {
        const Range range = pending.back();
        pending.pop_back();
        const auto begin = texts.begin() + static_cast<ptrdiff_t>(range.begin);
        const auto end = texts.begin() + static_cast<ptrdiff_t>(range.end);
        const size_t offset = range.offset;
        // Past the eight bytes, a text that ends there goes before one that goes on.
        const auto ends = [offset](const TextToSort &t) { return t.text.size() <= offset + 8; };
        for (auto it = begin; it != end; ++it)
            it->bytes = EightBytesAt(it->text, offset);
        std::sort(begin, end, [&](const TextToSort &a, const TextToSort &b) {
            if (a.bytes != b.bytes)
                return a.bytes < b.bytes;
            if (ends(a) != ends(b))
                return ends(a);
            return ends(a) && a.text.size() < b.text.size();
        });
        for (auto run = begin; run != end;) {
            auto runEnd = run + 1;
            while (runEnd != end && runEnd->bytes == run->bytes && ends(*runEnd) == ends(*run))
                ++runEnd;
            if (runEnd - run > 1 && !ends(*run))
                pending.push_back({static_cast<size_t>(run - texts.begin()),
                                   static_cast<size_t>(runEnd - texts.begin()), offset + 8});
            run = runEnd;
        }
    }
}

// Each text's place among the distinct texts the entries use in the given fields, so that
// a sort by a text compares numbers.
std::vector<uint32_t> TextRanks(const LogIndex &index, const std::vector<uint32_t> &entries,
                                std::initializer_list<uint32_t LogEntry::*> fields) {
    std::vector<uint32_t> used;
    std::vector<uint8_t> seen;
    for (const uint32_t k : entries) {
        for (const auto field : fields) {
            const uint32_t text = index.Entries()[k].*field;
            if (text >= seen.size())
                seen.resize(std::max<size_t>(text + 1, seen.size() * 2), 0);
            if (!seen[text]) {
                seen[text] = 1;
                used.push_back(text);
            }
        }
    }
    std::vector<TextToSort> texts;
    texts.reserve(used.size());
    for (const uint32_t text : used)
        texts.push_back({0, index.Text(text), text});
    SortTexts(texts);
    std::vector<uint32_t> rank(seen.size(), 0);
    for (size_t r = 0; r < texts.size(); ++r)
        rank[texts[r].id] = static_cast<uint32_t>(r);
    return rank;
}

// Each entry's key as an unsigned number in the key's order, and its position.
struct Keyed {
    uint64_t key;
    uint32_t position;
};

// A stable sort by key, eleven bits at a time from the lowest (a million entries take a
// few passes over memory, where comparing sorts take several times as long). Digits that
// all keys share are skipped.
void RadixSort(std::vector<Keyed> &items) {
    constexpr int kBits = 11;
    constexpr int kDigits = (64 + kBits - 1) / kBits;
    constexpr size_t kBuckets = size_t{1} << kBits;
    // Every digit's counts in one pass.
    std::vector<std::array<size_t, kBuckets>> counts(kDigits);
    for (const Keyed &item : items)
        for (int digit = 0; digit < kDigits; ++digit)
            ++counts[digit][(item.key >> (digit * kBits)) & (kBuckets - 1)];
    std::vector<Keyed> spare(items.size());
    for (int digit = 0; digit < kDigits; ++digit) {
        std::array<size_t, kBuckets> &start = counts[digit];
        if (std::find(start.begin(), start.end(), items.size()) != start.end())
            continue;
        size_t sum = 0;
        for (size_t &count : start)
            sum += std::exchange(count, sum);
        const int shift = digit * kBits;
        for (const Keyed &item : items)
            spare[start[(item.key >> shift) & (kBuckets - 1)]++] = item;
        items.swap(spare);
    }
}

template <class KeyOf>
std::vector<int> SortByKey(const std::vector<uint32_t> &entries, bool ascending, KeyOf keyOf) {
    std::vector<Keyed> keyed(entries.size());
    for (size_t k = 0; k < entries.size(); ++k) {
        const uint64_t key = keyOf(entries[k]);
        // Reversed keys, sorted stably, keep equal entries in their order.
        keyed[k] = {ascending ? key : ~key, static_cast<uint32_t>(k)};
    }
    RadixSort(keyed);
    std::vector<int> order(keyed.size());
    for (size_t k = 0; k < keyed.size(); ++k)
        order[k] = static_cast<int>(keyed[k].position);
    return order;
}

// A figure's key: negative figures below positive ones, NaN below every figure.
uint64_t FigureKey(double ms) {
    if (std::isnan(ms))
        return 0;
    const uint64_t bits = std::bit_cast<uint64_t>(ms);
    return (bits >> 63) ? ~bits : bits | (uint64_t{1} << 63);
}

uint64_t SignedKey(int64_t value) {
    return static_cast<uint64_t>(value) ^ (uint64_t{1} << 63);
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
        if (nodes.Active() && !nodes.Holds(entry.nodeNames))
            continue;
        passing.push_back(static_cast<uint32_t>(k));
    }
    return passing;
}

LogTextOrder OrderLogTexts(const LogIndex &index) {
    std::vector<uint32_t> all(index.Entries().size());
    std::iota(all.begin(), all.end(), 0u);
    return {TextRanks(index, all, {&LogEntry::rootName, &LogEntry::queryLine})};
}

std::vector<int> SortLogEntries(const LogIndex &index, const std::vector<uint32_t> &entries,
                                LogEntryKey key, bool ascending, const LogTextOrder *textOrder) {
    const std::vector<LogEntry> &all = index.Entries();
    switch (key) {
    case LogEntryKey::Number:
        break;
    case LogEntryKey::Duration:
        return SortByKey(entries, ascending,
                         [&all](uint32_t k) { return FigureKey(all[k].ShownMs()); });
    case LogEntryKey::Nodes:
        return SortByKey(entries, ascending, [&all](uint32_t k) { return all[k].nodeCount; });
    case LogEntryKey::Root:
    case LogEntryKey::Query: {
        const auto field = key == LogEntryKey::Root ? &LogEntry::rootName : &LogEntry::queryLine;
        const std::vector<uint32_t> ranked =
            textOrder ? std::vector<uint32_t>() : TextRanks(index, entries, {field});
        const std::vector<uint32_t> &rank = textOrder ? textOrder->rank : ranked;
        return SortByKey(entries, ascending, [&](uint32_t k) {
            const uint32_t text = all[k].*field;
            return text < rank.size() ? rank[text] : 0u;
        });
    }
    case LogEntryKey::Time:
        return SortByKey(entries, ascending,
                         [&all](uint32_t k) { return SignedKey(all[k].timeKey); });
    case LogEntryKey::Process:
        return SortByKey(entries, ascending, [&all](uint32_t k) { return SignedKey(all[k].pid); });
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
