#include "card_text.h"

#include "plan/format.h"

namespace vendrel {

std::u16string CardMetricsText(const PlanNode &node) {
    if (node.hasActual)
        return Format(u"actual %.3f ms  rows %lld  loops %lld", node.actualTotalMs, node.actualRows,
                      node.loops);
    return Format(u"cost %.0f  推定rows %lld", node.costTotal, node.planRows);
}

} // namespace vendrel
