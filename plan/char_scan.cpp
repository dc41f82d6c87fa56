/*
 * Finds or counts single UTF-16 units eight at a time with SSE2, then handles the remaining units
 * in a plain loop, which does the whole job where SSE2 is not available. FindAny reports a miss as
 * the text's size; FindChar turns that into npos, while the two line searches pass it on.
 * CountOccurrences uses FindChar to reach candidates and compares the full part only there.
 */
#include "char_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vendrel {

namespace {

// First unit at or after i that matches any of a, b, c (pass a twice for fewer).
size_t FindAny(std::u16string_view text, size_t i, char16_t a, char16_t b, char16_t c) {
    const char16_t *data = text.data();
    const size_t n = text.size();
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi16(static_cast<short>(a));
    const __m128i vb = _mm_set1_epi16(static_cast<short>(b));
    const __m128i vc = _mm_set1_epi16(static_cast<short>(c));
    // Only full groups of eight are loaded, so nothing beyond the view is read; up to seven units
    // are left for the loop below.
    for (; i + 8 <= n; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(chunk, va), _mm_cmpeq_epi16(chunk, vb)),
                         _mm_cmpeq_epi16(chunk, vc));
        const int mask = _mm_movemask_epi8(hit);
        // The mask has two bits per unit, hence the halving: a match at unit 3 sets bits 6 and 7,
        // and 6 / 2 gives 3. The zero test is needed because __builtin_ctz is undefined for 0.
        if (mask != 0)
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
    }
#endif
    for (; i < n; ++i) {
        if (data[i] == a || data[i] == b || data[i] == c)
            return i;
    }
    return n;
}

} // namespace

size_t FindChar(std::u16string_view text, char16_t c, size_t from) {
    // Besides answering early, this keeps a huge from such as npos out of FindAny, where i + 8
    // would wrap around and pass the bounds test.
    if (from >= text.size())
        return std::u16string_view::npos;
    const size_t at = FindAny(text, from, c, c, c);
    return at == text.size() ? std::u16string_view::npos : at;
}

size_t FindLineEnd(std::u16string_view text, size_t from) {
    if (from >= text.size())
        return text.size();
    return FindAny(text, from, u'\n', u'\r', u'\0');
}

size_t FindLineBreak(std::u16string_view text, size_t from) {
    if (from >= text.size())
        return text.size();
    return FindAny(text, from, u'\n', u'\r', u'\r');
}

size_t CountLineBreaks(std::u16string_view text) {
    const char16_t *data = text.data();
    const size_t n = text.size();
    size_t count = 0;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi16(static_cast<short>(u'\n'));
    const __m128i cr = _mm_set1_epi16(static_cast<short>(u'\r'));
    for (; i + 8 <= n; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        const __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(chunk, lf), _mm_cmpeq_epi16(chunk, cr));
        // A matching unit sets two mask bits, so half the set bits is the number of matches. A
        // "\r\n" counts as 2.
        count +=
            static_cast<size_t>(__builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(hit)))) /
            2;
    }
#endif
    for (; i < n; ++i)
        count += (data[i] == u'\n' || data[i] == u'\r') ? 1 : 0;
    return count;
}

// The part must have a first character to search for. After a match the search resumes behind it,
// so "aa" is found twice in "aaaa", at 0 and 2. Near the end substr returns fewer units than part
// has, which cannot compare equal.
size_t CountOccurrences(std::u16string_view text, std::u16string_view part) {
    size_t count = 0;
    for (size_t at = FindChar(text, part.front()); at != std::u16string_view::npos;) {
        if (text.substr(at, part.size()) == part) {
            ++count;
            at = FindChar(text, part.front(), at + part.size());
        } else {
            at = FindChar(text, part.front(), at + 1);
        }
    }
    return count;
}

} // namespace vendrel
