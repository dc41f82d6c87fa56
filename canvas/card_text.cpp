#include "card_text.h"

#include "plan/format.h"

#include <algorithm>

namespace vendrel {

namespace {

// Far more than a card can show (a line of at most 206 pixels holds a few dozen
// characters). Text cut here is still too long for its card, so it ends in the same
// ellipsis.
constexpr size_t kCardTextLimit = 1024;

} // namespace

std::u16string CardMetricsText(const PlanNode &node) {
    if (node.hasActual)
        return Format(u"actual %.3f ms  rows %lld  loops %lld", node.actualTotalMs, node.actualRows,
                      node.loops);
    return Format(u"cost %.0f  推定rows %lld", node.costTotal, node.planRows);
}

QString CardString(std::u16string_view text) {
    size_t length = std::min(text.size(), kCardTextLimit);
    if (length < text.size() && QChar::isHighSurrogate(text[length - 1]))
        --length;
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(length));
}

} // namespace vendrel
