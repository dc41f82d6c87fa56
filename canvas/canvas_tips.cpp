// Tips over the canvas: a card that cuts its node's name off shows the whole node line
// under the pointer; a card that shows its name whole, and empty canvas, show none.
#include "CPlanCanvasCtrl.h"

#include "canvas/card_text.h"

#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>

namespace vendrel {

NodeIndex CPlanCanvasCtrl::CutOffCardAt(QPointF widgetPoint) {
    if (!ClientRect().contains(widgetPoint.toPoint()) ||
        OverviewRect().contains(widgetPoint.toPoint()))
        return -1;
    const NodeIndex index = CardUnder(widgetPoint);
    return index >= 0 && TitleCutOff(m_plan.nodes[static_cast<size_t>(index)]) ? index : -1;
}

bool CPlanCanvasCtrl::event(QEvent *event) {
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const NodeIndex index = CutOffCardAt(help->pos());
    if (index < 0) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    const PlanNode &node = m_plan.nodes[static_cast<size_t>(index)];
    const PixelRect card = MapCard(node.cardRect);
    const QRect area =
        QRect(card.left, card.top, card.Width(), card.Height()).translated(ClientRect().topLeft());
    // As rich text the tip wraps: a node line can be far wider than the screen.
    QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(CardString(node.lineText())),
                       this, area);
    return true;
}

} // namespace vendrel
