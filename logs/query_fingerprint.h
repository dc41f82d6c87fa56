// Which log entries run the same query: PostgreSQL's own parser (libpg_query) fingerprints
// a statement's parse tree, so the same query with other constants, spacing, comments or
// letter case is one query, and another query is another.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vendrel {

struct QueryFingerprint {
    // pg_query's fingerprint; for a text that does not parse, a hash of its normalised text.
    uint64_t value = 0;
    // The text parsed. A statement cut off in the log, or one the parser refuses, is told
    // apart from others only by its normalised text.
    bool parsed = false;

    friend bool operator==(const QueryFingerprint &, const QueryFingerprint &) = default;
};

// The fingerprint as a column shows it: pg_query's 16 hexadecimal digits, or "text-" and
// the hash's for a text that did not parse.
std::string FingerprintText(const QueryFingerprint &fingerprint);

// The query with its constants replaced by $1, $2 ... (pg_query_normalize); where even the
// scanner refuses the text (an unclosed quote where the log cut it off), the text with its
// runs of white space made one space.
std::string NormalizedQuery(std::string_view utf8Query);

// Fingerprints many entries' queries. A log repeats the same texts over and over: each
// distinct text is parsed once, and remembered by a 64-bit hash of it, not a copy.
class QueryFingerprinter {
public:
    QueryFingerprint Fingerprint(std::string_view utf8Query);
    void Forget() { std::unordered_map<uint64_t, QueryFingerprint>().swap(m_known); }

private:
    // Bounded: a log of a million distinct texts would otherwise hold them all.
    static constexpr size_t kMaxRemembered = 1 << 20;
    std::unordered_map<uint64_t, QueryFingerprint> m_known;
};

} // namespace vendrel
