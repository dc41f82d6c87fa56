#include "plan_find.h"

#include <QChar>

#include <algorithm>
#include <array>

namespace vendrel {

namespace {

// Every text of a node that a find looks through; the one place that reads node texts.
template <typename Visit> bool AnyNodeText(const PlanNode &node, Visit visit) {
    if (visit(std::u16string_view(node.name)) || visit(std::u16string_view(node.lineText)))
        return true;
    for (const std::u16string &line : node.detailLines)
        if (visit(std::u16string_view(line)))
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

} // namespace

FindText::FindText(std::u16string_view text) {
    m_folded.reserve(text.size());
    for (char16_t c : text)
        m_folded.push_back(Fold(c));
}

bool FindText::In(std::u16string_view haystack) const {
    const size_t n = m_folded.size();
    if (n == 0 || haystack.size() < n)
        return n == 0;
    // The scan for the first unit compares against its two ASCII cases and folds only the
    // rare non-ASCII units: plan texts are nearly all ASCII, and this loop is the find.
    const char16_t first = m_folded[0];
    const char16_t firstUpper =
        (first >= u'a' && first <= u'z') ? static_cast<char16_t>(first - 32) : first;
    const char16_t *h = haystack.data();
    const size_t last = haystack.size() - n;
    for (size_t i = 0; i <= last; ++i) {
        const char16_t c = h[i];
        if (c != first && c != firstUpper && (c < 128 || Fold(c) != first))
            continue;
        size_t k = 1;
        while (k < n && Fold(h[i + k]) == m_folded[k])
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

std::vector<NodeIndex> FindNodes(const ParsedPlan &plan, std::u16string_view text) {
    std::vector<NodeIndex> matches;
    const FindText needle(text);
    if (needle.Empty())
        return matches;
    for (size_t i = 0; i < plan.nodes.size(); ++i)
        if (AnyNodeText(plan.nodes[i], [&needle](std::u16string_view t) { return needle.In(t); }))
            matches.push_back(static_cast<NodeIndex>(i));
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
