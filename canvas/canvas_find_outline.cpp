// The outline that marks the cards a find matched.
#include "CPlanCanvasCtrl.h"

#include "canvas/card_style.h"
#include "platform/drawing.h"

#include <QPainter>
#include <QPen>

namespace vendrel {

namespace {

// Orange: far from every heat colour (whose green never falls below 207) and from the
// blue of the selected card's border, so a selected match shows both.
const QColor kFindOutlineColor(232, 118, 0);
constexpr int kFindOutlineGap = 3;   // from the card's edge to the ring's centre line
constexpr int kFindOutlineWidth = 2; // reaches at most 4 pixels out, inside the paint's cull margin

} // namespace

void CPlanCanvasCtrl::SetFindMatches(const std::vector<NodeIndex> &matches) {
    m_findMatch.assign(m_plan.nodes.size(), false);
    for (NodeIndex index : matches)
        if (index >= 0 && static_cast<size_t>(index) < m_findMatch.size())
            m_findMatch[static_cast<size_t>(index)] = true;
    update();
}

void CPlanCanvasCtrl::DrawFindOutline(QPainter &painter, const PixelRect &card) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(
        QPen(kFindOutlineColor, kFindOutlineWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    const QRect ring(card.left - kFindOutlineGap, card.top - kFindOutlineGap,
                     card.Width() + 2 * kFindOutlineGap - 1,
                     card.Height() + 2 * kFindOutlineGap - 1);
    painter.drawRoundedRect(ring, kCardCornerSize / 2 + kFindOutlineGap,
                            kCardCornerSize / 2 + kFindOutlineGap);
    painter.restore();
}

} // namespace vendrel
