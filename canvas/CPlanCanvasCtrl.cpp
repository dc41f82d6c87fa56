#include "CPlanCanvasCtrl.h"

#include "canvas/card_style.h"

#include "canvas/canvas_zoom.h"

#include <QMouseEvent>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace vendrel {

CPlanCanvasCtrl::CPlanCanvasCtrl(QWidget *parent) : QWidget(parent) {
    // The paint covers every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Click and Tab give it the keys; the pointer's shape follows what a drag would do.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

CPlanCanvasCtrl::~CPlanCanvasCtrl() = default;

void CPlanCanvasCtrl::SetPlan(const ParsedPlan &plan) {
    m_plan = plan;
    m_selectedIndex = m_plan.rootIndex;
    m_scrollX = 0;
    m_scrollY = 0;
    m_fracX = 0.0;
    m_fracY = 0.0;
    // Every plan starts at the fit.
    m_userZoomed = false;
    m_drag = Drag::None;
    m_overview.Invalidate();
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
    m_figures.reset();
    UpdateMetricHeat();
    m_rows.Build(m_plan.nodes, CanvasMargin, LevelPitch);

    FitToWindow();
    update();
}

void CPlanCanvasCtrl::SetScroll(int32_t x, int32_t y) {
    // An axis the bars leave where it was keeps its fraction.
    if (x != m_scrollX) {
        m_scrollX = x;
        m_fracX = 0.0;
    }
    if (y != m_scrollY) {
        m_scrollY = y;
        m_fracY = 0.0;
    }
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
    if (m_userZoomed) {
        SetOrigin(OriginX(), OriginY());
        return;
    }
    m_scrollX = std::clamp(m_scrollX, 0, ScrollRangeX().maxOffset);
    m_scrollY = std::clamp(m_scrollY, 0, ScrollRangeY().maxOffset);
    m_fracX = 0.0;
    m_fracY = 0.0;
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
    if (!m_userZoomed)
        m_scale = FitScale();
    // A larger client area or scale shows more: offsets that filled the old page may now
    // run past the content's end.
    ClampScroll();
}

double CPlanCanvasCtrl::FitScale() const {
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
    return s;
}

void CPlanCanvasCtrl::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (m_userZoomed && event->oldSize().isValid()) {
        // The content point at the old client area's centre stays at the new one's.
        const QMargins frame = contentsMargins();
        const QSize old = event->oldSize().shrunkBy(frame);
        const QRect client = ClientRect();
        const double cx = OriginX() + old.width() / 2.0 / m_scale;
        const double cy = OriginY() + old.height() / 2.0 / m_scale;
        SetOrigin(CentredOrigin(cx, client.width(), m_scale),
                  CentredOrigin(cy, client.height(), m_scale));
        update();
        emit ViewChanged();
        return;
    }
    FitToWindow();
    update();
}

NodeIndex CPlanCanvasCtrl::CardUnder(QPointF widgetPoint) const {
    // Window to content: the inverse of the paint's mapping, truncating toward zero (the
    // client point is never negative, so the floor below is that truncation).
    const QPointF at = widgetPoint - ClientRect().topLeft();
    const int wx = static_cast<int>(std::floor(at.x()));
    const int wy = static_cast<int>(std::floor(at.y()));
    const int64_t x = static_cast<int64_t>(std::floor(wx / m_scale + m_fracX)) + m_scrollX;
    const int64_t y = static_cast<int64_t>(std::floor(wy / m_scale + m_fracY)) + m_scrollY;
    const NodeIndex hit = m_rows.CardAt(m_plan.nodes, x, y);
    if (hit < 0)
        return -1;
    return m_plan.nodes[static_cast<size_t>(hit)].index;
}

void CPlanCanvasCtrl::mousePressEvent(QMouseEvent *event) {
    const QPointF at = event->position();
    // A click on the frame is outside the client area and selects nothing.
    if (ClientRect().contains(at.toPoint()) && m_drag == Drag::None) {
        if (event->button() == Qt::LeftButton && OverviewRect().contains(at.toPoint())) {
            m_drag = Drag::Overview;
            m_dragButton = Qt::LeftButton;
            CentreOn(m_overview.ContentAt(at));
        } else if (event->button() == Qt::MiddleButton) {
            if (CanPan())
                m_drag = Drag::Pan;
        } else if (event->button() == Qt::LeftButton) {
            // A card is selected when the button comes up where it went down; empty
            // canvas is dragged.
            m_pressedCard = CardUnder(at);
            if (m_pressedCard >= 0)
                m_drag = Drag::Card;
            else if (CanPan())
                m_drag = Drag::Pan;
        }
        if (m_drag == Drag::Pan || m_drag == Drag::Card) {
            m_dragButton = event->button();
            m_dragStart = at;
            m_dragOriginX = OriginX();
            m_dragOriginY = OriginY();
            UpdateCursor(at);
        }
    }
    QWidget::mousePressEvent(event);
}

} // namespace vendrel
