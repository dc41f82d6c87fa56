/*
 * Gathers entries into one running total per distinct query. Add fingerprints the text, finds or
 * creates its group and updates the sums; Groups then returns a sorted copy. m_groups only grows
 * and is never reordered, because the indices in m_groupOf and those returned by Add point into
 * it.
 */
#include "logs/query_groups.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vendrel {

namespace {

// The first line that is not blank, cut at a character boundary within the limit.
std::string FirstLine(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size()) {
        const size_t end = std::min(text.find('\n', begin), text.size());
        std::string_view line = text.substr(begin, end - begin);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (!line.empty()) {
            if (line.size() > kMaxQueryLineBytes) {
                // line[cut] is the first byte dropped; while it is a UTF-8 continuation byte, the
                // cut moves back. A three-byte character at 511 to 513 gives a cut at 511.
                size_t cut = kMaxQueryLineBytes;
                while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
                    --cut;
                line = line.substr(0, cut);
            }
            return std::string(line);
        }
        begin = end + 1;
    }
    return {};
}

} // namespace

std::optional<double> QueryGroup::MeanMs() const {
    if (timed == 0)
        return std::nullopt;
    return totalMs / timed;
}

uint32_t QueryGrouper::Add(uint32_t entry, std::string_view utf8Query,
                           std::optional<double> durationMs) {
    const QueryFingerprint fingerprint = m_fingerprinter.Fingerprint(utf8Query);
    // Parser fingerprints and text hashes are unrelated numbers, so each kind has its own map and
    // equal values cannot merge two groups.
    auto &groupOf = m_groupOf[fingerprint.parsed ? 1 : 0];
    auto [at, added] =
        groupOf.try_emplace(fingerprint.value, static_cast<uint32_t>(m_groups.size()));
    if (added) {
        QueryGroup group;
        group.fingerprint = fingerprint;
        group.queryLine = FirstLine(NormalizedQuery(utf8Query));
        m_groups.push_back(std::move(group));
    }
    QueryGroup &group = m_groups[at->second];
    ++group.count;
    // A duration the log wrote as no number (NaN, infinity) is shown with its entry, and
    // counted in no sum.
    if (!durationMs || !std::isfinite(*durationMs))
        return at->second;
    group.totalMs += *durationMs;
    // Durations 5, 20 and NaN for entries 1 to 3 give count 3, timed 2, totalMs 25 and slowest 2.
    // A tie keeps the earlier entry; the timed test lets a first duration of 0 set slowest.
    if (group.timed == 0 || *durationMs > group.maxMs) {
        group.maxMs = *durationMs;
        group.slowest = entry;
    }
    ++group.timed;
    return at->second;
}

std::vector<QueryGroup> QueryGrouper::Groups() const {
    std::vector<uint32_t> order(m_groups.size());
    std::iota(order.begin(), order.end(), 0u);
    // Positions are sorted, not groups, and they start in first-seen order, which a stable sort
    // keeps for full ties.
    std::stable_sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
        const QueryGroup &x = m_groups[a];
        const QueryGroup &y = m_groups[b];
        if (x.totalMs != y.totalMs)
            return x.totalMs > y.totalMs;
        return x.count > y.count;
    });
    std::vector<QueryGroup> groups;
    groups.reserve(order.size());
    for (const uint32_t k : order)
        groups.push_back(m_groups[k]);
    return groups;
}

} // namespace vendrel
