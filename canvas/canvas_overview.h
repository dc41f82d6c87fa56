// A small picture of a whole card tree for a corner of its view, with the part in view
// framed. It is drawn from the cards' rectangles into a cached image once per plan and
// size, so showing it costs one image copy per paint however many cards there are.
#pragma once

#include "plan/plan_model.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <vector>

class QPainter;

namespace vendrel {

class CanvasOverview {
public:
    // The picture's largest side in window pixels, and its distance from the client edges.
    static constexpr int kMaxWidth = 180;
    static constexpr int kMaxHeight = 140;
    static constexpr int kInset = 8;
    // A room narrower than this either way would show too little to steer by.
    static constexpr int kMinSide = 80;

    // The room the picture may take on a client area of this size: kMaxWidth x kMaxHeight
    // while the client area is at least three times that, shrunk in step with a smaller
    // one; empty once its shorter side would be under kMinSide.
    static QSize Room(QSize client);

    // Forgets the picture; the next Place draws it again.
    void Invalidate();
    // Puts the picture in the bottom-right corner of `client`, sized for a content of
    // `content` units (its aspect kept) within Room; redraws it from the nodes' cards when
    // the plan or the size changed. An empty rectangle when the client area is too small to
    // spare it. `heat` holds the cards' heat by NodeIndex, or is empty for HeatValue's.
    void Place(const QRect &client, QSize content, const std::vector<PlanNode> &nodes,
               double maxHeat, const std::vector<double> &heat = {});
    // Where the picture is in widget coordinates (empty when not placed).
    QRect Rect() const { return m_rect; }
    // The picture with `visible` (content units) framed.
    void Paint(QPainter &painter, const QRectF &visible) const;
    // The content point under widget point `at`, clamped to the content.
    QPointF ContentAt(QPointF at) const;

private:
    QRect m_rect;
    QSize m_content;
    QImage m_image;
    double m_scale = 0.0; // picture pixels per content unit
};

} // namespace vendrel
