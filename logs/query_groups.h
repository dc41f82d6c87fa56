// A log's entries grouped by query: per query its count, total, mean and longest duration
// and the entry that took longest, largest total first. What a DBA asks of a log first:
// which query costs us most in all, and what is its worst plan.
#pragma once

#include "logs/query_fingerprint.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vendrel {

struct QueryGroup {
    QueryFingerprint fingerprint;
    // The first line of the normalised query of the group's first entry (UTF-8), at most
    // kMaxQueryLineBytes: a group holds no whole statement, its entries do.
    std::string queryLine;
    uint32_t count = 0;
    uint32_t timed = 0; // entries with a duration that is a number
    double totalMs = 0.0;
    double maxMs = 0.0;
    uint32_t slowest = 0; // the number of the entry that took maxMs; 0 when none is timed

    std::optional<double> MeanMs() const;
};

inline constexpr size_t kMaxQueryLineBytes = 512;

class QueryGrouper {
public:
    // An entry (numbered from 1, as the list numbers it) with its query text and duration;
    // gives the entry's group, its place in FirstSeen.
    uint32_t Add(uint32_t entry, std::string_view utf8Query, std::optional<double> durationMs);
    // The groups by total duration, largest first; equal totals by count, then first seen.
    std::vector<QueryGroup> Groups() const;
    // The groups in the order their first entry came.
    const std::vector<QueryGroup> &FirstSeen() const { return m_groups; }
    // Lets go of the texts remembered so far (the groups stay): once the entries are in.
    void ForgetTexts() { m_fingerprinter.Forget(); }

private:
    QueryFingerprinter m_fingerprinter;
    std::unordered_map<uint64_t, uint32_t> m_groupOf[2]; // by fingerprint, [parsed]
    std::vector<QueryGroup> m_groups;
};

} // namespace vendrel
