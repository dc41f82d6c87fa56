#include "plan_find.h"

#include <QChar>

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vendrel {

namespace {

// Every text of a node that a find looks through; the one place that reads node texts.
// The name is a prefix of the node line, so the line covers it.
template <typename Visit> bool AnyNodeText(const PlanNode &node, Visit visit) {
    if (visit(node.lineText()))
        return true;
    for (const std::u16string_view line : node.detailLines())
        if (visit(line))
            return true;
    return false;
}

constexpr std::array<char16_t, 128> MakeAsciiFold() {
    std::array<char16_t, 128> fold{};
    for (char16_t c = 0; c < 128; ++c)
        fold[c] = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    return fold;
}

constexpr std::array<char16_t, 128> kAsciiFold = MakeAsciiFold();

// Simple (one unit to one unit) case folding: ASCII from a table, the rest from the
// toolkit's Unicode tables, which also fold full-width letters. Surrogates fold to
// themselves.
inline char16_t Fold(char16_t c) {
    if (c < 128)
        return kAsciiFold[c];
    return static_cast<char16_t>(QChar::toCaseFolded(static_cast<char32_t>(c)));
}

// The first position in from..end-1 whose unit may fold to the ASCII-or-not unit `lower`:
// `lower` itself, `upper`, or any non-ASCII unit (which the caller folds to be sure); end
// when there is none. Eight units at a time where the processor allows: plan texts are
// nearly all ASCII, so most blocks hold no candidate at all.
size_t NextCandidate(const char16_t *text, size_t from, size_t end, char16_t lower,
                     char16_t upper) {
#if defined(__SSE2__)
    const __m128i wantLower = _mm_set1_epi16(static_cast<short>(lower));
    const __m128i wantUpper = _mm_set1_epi16(static_cast<short>(upper));
    const __m128i nonAsciiBits = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    for (; from + 8 <= end; from += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + from));
        const __m128i same =
            _mm_or_si128(_mm_cmpeq_epi16(units, wantLower), _mm_cmpeq_epi16(units, wantUpper));
        const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(units, nonAsciiBits), zero);
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(same)) |
                              (~static_cast<unsigned>(_mm_movemask_epi8(ascii)) & 0xFFFFu);
        if (mask != 0)
            return from + static_cast<size_t>(__builtin_ctz(mask)) / 2;
    }
#endif
    for (; from < end; ++from) {
        const char16_t c = text[from];
        if (c == lower || c == upper || c >= 128)
            return from;
    }
    return end;
}

} // namespace

FindText::FindText(std::u16string_view text) : m_fallback(text.size(), 0) {
    m_folded.reserve(text.size());
    for (char16_t c : text)
        m_folded.push_back(Fold(c));
    // The classic prefix function: each step extends the previous border or falls back
    // along the borders, so building it takes time linear in the text.
    uint32_t border = 0;
    for (size_t k = 1; k < m_folded.size(); ++k) {
        while (border > 0 && m_folded[k] != m_folded[border])
            border = m_fallback[border - 1];
        if (m_folded[k] == m_folded[border])
            ++border;
        m_fallback[k] = border;
    }
}

bool FindText::In(std::u16string_view haystack) const {
    const size_t n = m_folded.size();
    if (n == 0 || haystack.size() < n)
        return n == 0;
    const char16_t first = m_folded[0];
    const char16_t firstUpper =
        (first >= u'a' && first <= u'z') ? static_cast<char16_t>(first - 32) : first;
    const char16_t *h = haystack.data();
    const size_t size = haystack.size();
    const size_t lastStart = size - n + 1; // the last start that leaves room, plus one
    // invariant: the `matched` units before h[i] fold to the text's first `matched` units.
    size_t matched = 0;
    for (size_t i = 0; i < size; ++i) {
        if (matched == 0) {
            // Nothing is under way: only a candidate for the first unit can start a match
            // (see NextCandidate), and the blocks between candidates are skipped whole.
            i = NextCandidate(h, i, lastStart, first, firstUpper);
            if (i >= lastStart)
                return false;
        }
        const char16_t c = Fold(h[i]);
        while (matched > 0 && m_folded[matched] != c)
            matched = m_fallback[matched - 1];
        if (m_folded[matched] == c && ++matched == n)
            return true;
    }
    return false;
}

namespace {

bool NodeHolds(const PlanNode &node, const FindText &needle) {
    return AnyNodeText(node, [&needle](std::u16string_view t) { return needle.In(t); });
}

} // namespace

std::vector<NodeIndex> FindNodes(const ParsedPlan &plan, std::u16string_view text) {
    std::vector<NodeIndex> matches;
    const FindText needle(text);
    if (needle.Empty())
        return matches;
    for (size_t i = 0; i < plan.nodes.size(); ++i)
        if (NodeHolds(plan.nodes[i], needle))
            matches.push_back(static_cast<NodeIndex>(i));
    return matches;
}

PlanFinder::PlanFinder(std::shared_ptr<const ParsedPlan> plan) : m_plan(std::move(plan)) {
    if (!m_plan)
        return;
    m_longest.reserve(m_plan->nodes.size());
    for (const PlanNode &node : m_plan->nodes) {
        size_t longest = 0;
        AnyNodeText(node, [&longest](std::u16string_view t) {
            longest = std::max(longest, t.size());
            return false;
        });
        m_longest.push_back(static_cast<uint8_t>(std::min(longest, kLongest)));
    }
}

std::vector<NodeIndex> PlanFinder::Find(std::u16string_view text) const {
    std::vector<NodeIndex> matches;
    const FindText needle(text);
    if (needle.Empty() || !m_plan)
        return matches;
    for (size_t i = 0; i < m_longest.size(); ++i)
        if (MayHold(i, text.size()) && NodeHolds(m_plan->nodes[i], needle))
            matches.push_back(static_cast<NodeIndex>(i));
    return matches;
}

std::vector<NodeIndex> PlanFinder::FindAfter(std::u16string_view text, std::u16string_view previous,
                                             const std::vector<NodeIndex> &previousMatches) const {
    // An empty previous text matched nothing, which says nothing about the new one.
    if (previous.empty() || !FindText(previous).In(text))
        return Find(text);
    std::vector<NodeIndex> matches;
    const FindText needle(text);
    for (const NodeIndex i : previousMatches) {
        const auto node = static_cast<size_t>(i);
        if (i >= 0 && node < m_longest.size() && MayHold(node, text.size()) &&
            NodeHolds(m_plan->nodes[node], needle))
            matches.push_back(i);
    }
    return matches;
}

NodeIndex NextMatch(const std::vector<NodeIndex> &matches, NodeIndex selected, bool forward) {
    if (matches.empty())
        return -1;
    if (forward) {
        const auto after = std::upper_bound(matches.begin(), matches.end(), selected);
        return after != matches.end() ? *after : matches.front();
    }
    const auto atOrAfter = std::lower_bound(matches.begin(), matches.end(), selected);
    return atOrAfter != matches.begin() ? *(atOrAfter - 1) : matches.back();
}

int MatchNumber(const std::vector<NodeIndex> &matches, NodeIndex node) {
    const auto at = std::lower_bound(matches.begin(), matches.end(), node);
    if (at == matches.end() || *at != node)
        return 0;
    return static_cast<int>(at - matches.begin()) + 1;
}

} // namespace vendrel
