// The canvas's notification to its parent that a card was clicked. It is delivered with
// QCoreApplication::sendEvent, so the parent has handled it when the click handler returns.
#pragma once

#include "plan/plan_model.h"

#include <QEvent>

namespace vendrel {

inline constexpr int WM_CANVAS_SELECT = 0x8065; // WM_APP + 101

class CCanvasSelectEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(WM_CANVAS_SELECT);

    explicit CCanvasSelectEvent(NodeIndex index) : QEvent(kType), m_index(index) {}
    NodeIndex Index() const { return m_index; }

private:
    NodeIndex m_index;
};

} // namespace vendrel
