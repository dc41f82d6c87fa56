// The canvas's view under the user's hands: zoom, drags that pan, the keys that move the
// selection and the overview that steers. The arithmetic is in canvas_zoom and
// canvas_navigation; this is where the canvas's events meet it.
#include "CPlanCanvasCtrl.h"

#include "canvas/canvas_select_event.h"
#include "canvas/canvas_zoom.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace vendrel {

namespace {

// Whole units and the fraction of an origin, the whole part kept within int32.
void SplitOrigin(double origin, int32_t &whole, double &fraction) {
    // Floor rounds towards minus infinity, so an origin of -2.25 splits into whole -3 and fraction
    // 0.75, which add back up to it.
    const double floor =
        std::clamp(std::floor(origin), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX));
    whole = static_cast<int32_t>(floor);
    // The difference can reach 1 or more when the whole part was cut to int32's range; the
    // fraction is still kept at 0 or above and below 1.
    fraction = std::clamp(origin - floor, 0.0, 1.0);
    if (fraction >= 1.0)
        fraction = 0.0;
}

// Window pixels a pointer may move between a button's press and release that still click.
constexpr double kClickSlop = 3.0;

} // namespace

// A fitted view takes whole-unit origins inside the scroll bars' range; a user-zoomed one keeps
// the fraction and may run past the content's edges. The clamp reads m_scale, so a new scale must
// be stored before this call. Repainting and ViewChanged are left to the caller.
void CPlanCanvasCtrl::SetOrigin(double x, double y) {
    const QRect client = ClientRect();
    if (!m_userZoomed) {
        SetOriginWithinBars(x, y);
        return;
    }
    SplitOrigin(ClampZoomedOrigin(x, m_contentWidth, client.width(), m_scale), m_scrollX, m_fracX);
    SplitOrigin(ClampZoomedOrigin(y, m_contentHeight, client.height(), m_scale), m_scrollY,
                m_fracY);
}

void CPlanCanvasCtrl::SetOriginWithinBars(double x, double y) {
    // The inner clamp comes before rounding so that the result fits int32: 2e9 lies below its
    // maximum of 2147483647.
    m_scrollX = std::clamp(static_cast<int32_t>(std::lround(std::clamp(x, 0.0, 2e9))), 0,
                           ScrollRangeX().maxOffset);
    m_scrollY = std::clamp(static_cast<int32_t>(std::lround(std::clamp(y, 0.0, 2e9))), 0,
                           ScrollRangeY().maxOffset);
    m_fracX = 0.0;
    m_fracY = 0.0;
}

QPointF CPlanCanvasCtrl::ContentAt(QPointF widgetPoint) const {
    // Pixels are counted from the client area's corner, then divided by the scale: with origin 100
    // and scale 2, pixel 50 shows content 125.
    const QPointF at = widgetPoint - ClientRect().topLeft();
    return {OriginX() + at.x() / m_scale, OriginY() + at.y() / m_scale};
}

void CPlanCanvasCtrl::ZoomAt(double scale, QPointF at) {
    const double wanted = ClampZoom(scale, ZoomLimitsFor(FitScale()));
    // An unzoomed view goes on even at an equal scale, because the call also switches it to the
    // zoomed range of origins.
    if (!m_plan.HasRoot() || (m_userZoomed && wanted == m_scale))
        return;
    const QPointF pixel = at - ClientRect().topLeft();
    // Both origins need the old m_scale, so they are worked out before it is overwritten.
    // m_userZoomed is set before SetOrigin, or the origin would be rounded and held to the bars,
    // and the point under the pointer would slip.
    const double x = AnchoredOrigin(OriginX(), pixel.x(), m_scale, wanted);
    const double y = AnchoredOrigin(OriginY(), pixel.y(), m_scale, wanted);
    m_userZoomed = true;
    m_scale = wanted;
    SetOrigin(x, y);
    update();
    emit ViewChanged();
}

void CPlanCanvasCtrl::ZoomIn() {
    ZoomAt(SteppedScale(m_scale, 1.0, ZoomLimitsFor(FitScale())), ClientRect().center());
}

void CPlanCanvasCtrl::ZoomOut() {
    ZoomAt(SteppedScale(m_scale, -1.0, ZoomLimitsFor(FitScale())), ClientRect().center());
}

void CPlanCanvasCtrl::ZoomToFit() {
    // Clearing the flag puts SetOrigin back on the scroll bars' range until the next user zoom.
    m_userZoomed = false;
    FitToWindow();
    update();
    emit ViewChanged();
}

void CPlanCanvasCtrl::ZoomToActualSize() {
    if (!m_plan.HasRoot())
        return;
    const QRect client = ClientRect();
    // The middle of the present view is read while m_scale is still the old one. A selected card
    // with a non-empty rectangle takes its place.
    QPointF centre = ContentAt(QPointF(client.center()));
    if (m_selectedIndex >= 0 && static_cast<size_t>(m_selectedIndex) < m_plan.nodes.size()) {
        const CardRect &card = m_plan.nodes[static_cast<size_t>(m_selectedIndex)].cardRect;
        if (card.right > card.left)
            centre = QPointF((card.left + card.right) / 2.0, (card.top + card.bottom) / 2.0);
    }
    m_userZoomed = true;
    // The lower limit is at most 0.1 and the upper one 4.0, so 1.0 passes the clamp unchanged.
    m_scale = ClampZoom(1.0, ZoomLimitsFor(FitScale()));
    // The bars' range applies here although the view counts as zoomed, so a point near the
    // content's edge may end up off the middle.
    SetOriginWithinBars(CentredOrigin(centre.x(), client.width(), m_scale),
                        CentredOrigin(centre.y(), client.height(), m_scale));
    update();
    emit ViewChanged();
}

// Keeps the scale and m_userZoomed as they are, and moves in whole units within the bars even in a
// zoomed view.
void CPlanCanvasCtrl::CentreOn(QPointF content) {
    const QRect client = ClientRect();
    SetOriginWithinBars(CentredOrigin(content.x(), client.width(), m_scale),
                        CentredOrigin(content.y(), client.height(), m_scale));
    update();
    emit ViewChanged();
}

void CPlanCanvasCtrl::MoveSelection(TreeMove move) {
    const NodeIndex next = NodeAfterMove(m_plan, m_selectedIndex, move);
    if (next < 0 || static_cast<size_t>(next) >= m_plan.nodes.size())
        return;
    const NodeIndex index = m_plan.nodes[static_cast<size_t>(next)].index;
    if (index < 0)
        return;
    // As a click on the card: the canvas shows it, then every other view follows.
    SetSelectedIndex(index);
    if (QWidget *parent = parentWidget()) {
        CCanvasSelectEvent select(index);
        QCoreApplication::sendEvent(parent, &select);
    }
    // Runs after the parent has handled the event, and checks the index against the plan again
    // before using it.
    RevealCard(index);
}

void CPlanCanvasCtrl::RevealCard(NodeIndex index) {
    if (index < 0 || static_cast<size_t>(index) >= m_plan.nodes.size())
        return;
    const CardRect &card = m_plan.nodes[static_cast<size_t>(index)].cardRect;
    if (card.right <= card.left)
        return;
    // The page in whole units, as find brings a match into view.
    const double x =
        RevealOrigin(OriginX(), ScrollRangeX().page, card.left, card.right, CanvasMargin);
    const double y =
        RevealOrigin(OriginY(), ScrollRangeY().page, card.top, card.bottom, CanvasMargin);
    // With both axes unchanged the card needs no scrolling, so neither a repaint nor ViewChanged
    // follows.
    if (x == OriginX() && y == OriginY())
        return;
    SetOrigin(x, y);
    update();
    emit ViewChanged();
}

// A user-zoomed view can pan even when the content fits the window, since its origins may pass the
// edges.
bool CPlanCanvasCtrl::CanPan() const {
    return m_plan.HasRoot() &&
           (m_userZoomed || ScrollRangeX().maxOffset > 0 || ScrollRangeY().maxOffset > 0);
}

void CPlanCanvasCtrl::SetOverviewEnabled(bool enabled) {
    if (enabled == m_overviewEnabled)
        return;
    m_overviewEnabled = enabled;
    update();
}

bool CPlanCanvasCtrl::OverviewShown() const {
    if (!m_overviewEnabled || !m_plan.HasRoot())
        return false;
    const QRect client = ClientRect();
    // One axis too large is enough: content 2000 units wide at scale 0.5 takes 1000 pixels and
    // brings up the overview in a 900-pixel client area.
    return m_contentWidth * m_scale > client.width() || m_contentHeight * m_scale > client.height();
}

QRect CPlanCanvasCtrl::OverviewRect() {
    if (!OverviewShown())
        return {};
    // Placed anew on each call, so hit tests use the current client area, content size and nodes.
    // Without metric values the plan's own maximum heat sets the scale. When the overview is
    // hidden, the empty rectangle returned above contains no point.
    m_overview.Place(ClientRect(), QSize(m_contentWidth, m_contentHeight), m_plan.nodes,
                     m_metricHeat.empty() ? m_maxHeat : m_metricMaxHeat, m_metricHeat);
    return m_overview.Rect();
}

void CPlanCanvasCtrl::UpdateCursor(QPointF widgetPoint) {
    if (m_drag == Drag::Pan) {
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    // The open hand marks empty canvas that a drag could move; over a card, over the overview, or
    // during a card or overview drag the cursor is the default one.
    if (m_drag == Drag::None && CanPan() && ClientRect().contains(widgetPoint.toPoint()) &&
        !OverviewRect().contains(widgetPoint.toPoint()) && CardUnder(widgetPoint) < 0) {
        setCursor(Qt::OpenHandCursor);
        return;
    }
    unsetCursor();
}

void CPlanCanvasCtrl::mouseMoveEvent(QMouseEvent *event) {
    const QPointF at = event->position();
    if (m_drag == Drag::Overview) {
        CentreOn(m_overview.ContentAt(at));
    } else if (m_drag == Drag::Card) {
        // A pointer that moved off the spot makes no click: the card is not selected.
        const QPointF moved = at - m_dragStart;
        // Passing the slop on either axis drops the click for good: coming back to the starting
        // spot does not restore m_pressedCard.
        if (std::abs(moved.x()) > kClickSlop || std::abs(moved.y()) > kClickSlop)
            m_pressedCard = -1;
    } else if (m_drag == Drag::Pan) {
        const QPointF moved = at - m_dragStart;
        // Measured from the drag's start and not from the last move, so clamping and rounding do
        // not add up. At scale 2, a pull of 40 pixels to the right lowers the origin by 20 units,
        // and the content follows the pointer.
        SetOrigin(m_dragOriginX - moved.x() / m_scale, m_dragOriginY - moved.y() / m_scale);
        update();
        emit ViewChanged();
    }
    UpdateCursor(at);
    QWidget::mouseMoveEvent(event);
}

void CPlanCanvasCtrl::mouseReleaseEvent(QMouseEvent *event) {
    // Releasing another button leaves the drag running.
    if (m_drag != Drag::None && event->button() == m_dragButton) {
        // Must be read before EndDrag, which resets m_pressedCard.
        const NodeIndex clicked = m_drag == Drag::Card ? m_pressedCard : -1;
        EndDrag();
        UpdateCursor(event->position());
        if (clicked >= 0) {
            SetSelectedIndex(clicked);
            if (QWidget *parent = parentWidget()) {
                CCanvasSelectEvent select(clicked);
                QCoreApplication::sendEvent(parent, &select);
            }
        }
    }
    QWidget::mouseReleaseEvent(event);
}

// Also called on loss of focus; a button release that comes later then finds no drag and selects
// nothing.
void CPlanCanvasCtrl::EndDrag() {
    m_drag = Drag::None;
    m_pressedCard = -1;
    m_dragButton = Qt::NoButton;
}

void CPlanCanvasCtrl::wheelEvent(QWheelEvent *event) {
    // Ctrl+wheel zooms at the pointer; the plain wheel neither scrolls the canvas nor
    // passes to the parent.
    event->accept();
    if (!(event->modifiers() & Qt::ControlModifier))
        return;
    const QPoint delta = event->angleDelta();
    // The horizontal delta stands in when the vertical one is zero.
    const int notches = delta.y() != 0 ? delta.y() : delta.x();
    if (notches == 0)
        return;
    // Qt reports 120 for one notch of a common wheel. Finer devices send less, and 60 gives half a
    // step, a factor of about 1.118.
    ZoomAt(SteppedScale(m_scale, notches / 120.0, ZoomLimitsFor(FitScale())), event->position());
}

void CPlanCanvasCtrl::keyPressEvent(QKeyEvent *event) {
    // Arrow and Home keys on the keypad carry this modifier, so it is masked out to let them count
    // as plain keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier && m_plan.HasRoot()) {
        std::optional<TreeMove> move;
        switch (event->key()) {
        case Qt::Key_Left:
            move = TreeMove::PreviousSibling;
            break;
        case Qt::Key_Right:
            move = TreeMove::NextSibling;
            break;
        case Qt::Key_Up:
            move = TreeMove::Parent;
            break;
        case Qt::Key_Down:
            move = TreeMove::FirstChild;
            break;
        case Qt::Key_Home:
            move = TreeMove::Root;
            break;
        default:
            break;
        }
        // A navigation key is consumed even when the selection has nowhere to go, so it does not
        // reach the base class.
        if (move) {
            event->accept();
            // Focus gained by a click shows no frame; the first navigation key brings it up.
            if (!m_showFocusFrame) {
                m_showFocusFrame = true;
                update();
            }
            MoveSelection(*move);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void CPlanCanvasCtrl::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    // Only focus that arrived by keyboard shows the frame at once.
    m_showFocusFrame = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                       reason == Qt::ShortcutFocusReason;
    update();
}

void CPlanCanvasCtrl::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    m_showFocusFrame = false;
    EndDrag();
    update();
}

} // namespace vendrel
