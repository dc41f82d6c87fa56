#include "card_style.h"

#include <algorithm>

namespace vendrel {

int TitleFontHeight(double scale) {
    return std::max(10, static_cast<int>(18 * scale));
}

int BodyFontHeight(double scale) {
    return std::max(9, static_cast<int>(15 * scale));
}

double HeatValue(const PlanNode &node) {
    return node.actualTotalMs > 0 ? node.actualTotalMs : node.costTotal;
}

QColor HeatColor(double heat, double maxHeat) {
    // Figures can be "inf" or "nan" in a hand-edited plan: the largest value is the
    // hottest even when infinite, and what is not a number has no heat.
    double t = 0.0;
    if (maxHeat > 0 && heat >= maxHeat)
        t = 1.0;
    else if (maxHeat > 0 && heat > 0)
        t = std::clamp(heat / maxHeat, 0.0, 1.0);
    return QColor(static_cast<int>(236 + 19 * t), static_cast<int>(247 - 40 * t),
                  static_cast<int>(255 - 72 * t));
}

} // namespace vendrel
