#include "logs/query_fingerprint.h"

#include <pg_query.h>

#include <cstdio>
#include <functional>

namespace vendrel {

namespace {

// FNV-1a: stable across runs, unlike std::hash, so a group keeps its key in every output.
uint64_t TextHash(std::string_view text) {
    uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string CollapsedSpace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool space = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            space = !out.empty();
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

} // namespace

std::string FingerprintText(const QueryFingerprint &fingerprint) {
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx",
                  static_cast<unsigned long long>(fingerprint.value));
    return fingerprint.parsed ? std::string(digits) : "text-" + std::string(digits);
}

std::string NormalizedQuery(std::string_view utf8Query) {
    // The parser reads up to a zero character: a copy ends the text where the view does.
    const std::string query(utf8Query);
    PgQueryNormalizeResult result = pg_query_normalize(query.c_str());
    std::string normalized = result.error || !result.normalized_query
                                 ? CollapsedSpace(query)
                                 : std::string(result.normalized_query);
    pg_query_free_normalize_result(result);
    return normalized;
}

QueryFingerprint QueryFingerprinter::Fingerprint(std::string_view utf8Query) {
    // Every entry's text is hashed: the library's hash is several times faster than FNV, and
    // a key that lives for one run need not be stable.
    const uint64_t key = std::hash<std::string_view>()(utf8Query);
    if (const auto known = m_known.find(key); known != m_known.end())
        return known->second;
    const std::string query(utf8Query);
    QueryFingerprint fingerprint;
    PgQueryFingerprintResult result = pg_query_fingerprint(query.c_str());
    if (!result.error) {
        fingerprint.value = result.fingerprint;
        fingerprint.parsed = true;
    } else {
        fingerprint.value = TextHash(NormalizedQuery(query));
    }
    pg_query_free_fingerprint_result(result);
    if (m_known.size() >= kMaxRemembered)
        m_known.clear();
    m_known.emplace(key, fingerprint);
    return fingerprint;
}

} // namespace vendrel
