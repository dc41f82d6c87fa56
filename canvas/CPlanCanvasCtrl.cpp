#include "CPlanCanvasCtrl.h"

#include "canvas/canvas_select_event.h"
#include "canvas/card_style.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vendrel {

CPlanCanvasCtrl::CPlanCanvasCtrl(QWidget *parent) : QWidget(parent) {
    // The paint covers every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

CPlanCanvasCtrl::~CPlanCanvasCtrl() = default;

void CPlanCanvasCtrl::SetPlan(const ParsedPlan &plan) {
    m_plan = plan;
    m_selectedIndex = m_plan.rootIndex;
    m_scrollX = 0;
    m_scrollY = 0;
    m_contentWidth = 0;
    m_contentHeight = 0;
    // A fresh vector, so that a smaller plan gives the old one's memory back.
    m_subtreeWidths = std::vector<int32_t>(m_plan.nodes.size(), CardWidth);

    if (m_plan.HasRoot()) {
        MeasureSubtree(m_plan.rootIndex);
        PlaceSubtree(m_plan.rootIndex, CanvasMargin, CanvasMargin);
        int32_t maxRight = 0;
        int32_t maxBottom = 0;
        for (const PlanNode &node : m_plan.nodes) {
            maxRight = std::max(maxRight, node.cardRect.right);
            maxBottom = std::max(maxBottom, node.cardRect.bottom);
        }
        m_contentWidth = maxRight + CanvasMargin;
        m_contentHeight = maxBottom + CanvasMargin;
    }

    // What every paint needs but no paint should recompute over the whole plan.
    m_maxHeat = 0.0;
    for (const PlanNode &node : m_plan.nodes)
        m_maxHeat = std::max(m_maxHeat, HeatValue(node));
    m_rows.Build(m_plan.nodes, CanvasMargin, LevelPitch);

    FitToWindow();
    update();
}

void CPlanCanvasCtrl::SetScroll(int32_t x, int32_t y) {
    m_scrollX = x;
    m_scrollY = y;
    ClampScroll();
    update();
}

ScrollRange CPlanCanvasCtrl::ScrollRangeX() const {
    return MakeScrollRange(m_contentWidth, ClientRect().width(), m_scale);
}

ScrollRange CPlanCanvasCtrl::ScrollRangeY() const {
    return MakeScrollRange(m_contentHeight, ClientRect().height(), m_scale);
}

void CPlanCanvasCtrl::ClampScroll() {
    m_scrollX = std::clamp(m_scrollX, 0, ScrollRangeX().maxOffset);
    m_scrollY = std::clamp(m_scrollY, 0, ScrollRangeY().maxOffset);
}

void CPlanCanvasCtrl::SetSelectedIndex(NodeIndex index) {
    m_selectedIndex = index;
    update();
}

void CPlanCanvasCtrl::SetBordered(bool bordered) {
    if (bordered == m_bordered)
        return;
    m_bordered = bordered;
    const int frame = bordered ? 1 : 0;
    setContentsMargins(frame, frame, frame, frame);
    FitToWindow();
    update();
}

void CPlanCanvasCtrl::FitToWindow() {
    const int cw = ClientRect().width();
    const int ch = ClientRect().height();
    double s = 1.0;
    if (!m_plan.nodes.empty() && m_plan.rootIndex >= 0 && cw > 0 && ch > 0 && m_contentWidth > 0 &&
        m_contentHeight > 0) {
        s = std::min(static_cast<double>(cw - 16) / m_contentWidth,
                     static_cast<double>(ch - 16) / m_contentHeight);
        if (s < 0.25)
            s = 0.25;
        else if (s > 1.0)
            s = 1.0;
    }
    m_scale = s;
    // A larger client area or scale shows more: offsets that filled the old page may now
    // run past the content's end.
    ClampScroll();
}

void CPlanCanvasCtrl::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    FitToWindow();
    update();
}

void CPlanCanvasCtrl::mousePressEvent(QMouseEvent *event) {
    // A click on the frame is outside the client area and selects nothing.
    if (event->button() == Qt::LeftButton && ClientRect().contains(event->position().toPoint())) {
        // Window to content: the inverse of the paint's mapping, truncating toward zero.
        const QPointF at = event->position() - ClientRect().topLeft();
        const int wx = static_cast<int>(std::floor(at.x()));
        const int wy = static_cast<int>(std::floor(at.y()));
        const int64_t x = static_cast<int64_t>(wx / m_scale) + m_scrollX;
        const int64_t y = static_cast<int64_t>(wy / m_scale) + m_scrollY;
        const NodeIndex hit = m_rows.CardAt(m_plan.nodes, x, y);
        if (hit >= 0 && m_plan.nodes[static_cast<size_t>(hit)].index >= 0) {
            const NodeIndex index = m_plan.nodes[static_cast<size_t>(hit)].index;
            SetSelectedIndex(index);
            if (QWidget *parent = parentWidget()) {
                CCanvasSelectEvent select(index);
                QCoreApplication::sendEvent(parent, &select);
            }
        }
    }
    QWidget::mousePressEvent(event);
}

void CPlanCanvasCtrl::wheelEvent(QWheelEvent *event) {
    // The canvas never scrolls by wheel, and the wheel does not pass to the parent.
    event->accept();
}

} // namespace vendrel
