#include "canvas_overview.h"

#include "canvas/card_style.h"

#include <QPainter>

#include <algorithm>

namespace vendrel {

namespace {

const QColor kOverviewBackground(255, 255, 255);
const QColor kOverviewBorder(156, 164, 178);

} // namespace

QSize CanvasOverview::Room(QSize client) {
    // Both sides shrink alike, so the room keeps its shape.
    const double shrink =
        std::min({1.0, client.width() / (3.0 * kMaxWidth), client.height() / (3.0 * kMaxHeight)});
    const QSize room(static_cast<int>(kMaxWidth * shrink), static_cast<int>(kMaxHeight * shrink));
    return room.height() < kMinSide ? QSize() : room;
}

void CanvasOverview::Invalidate() {
    m_image = QImage();
    m_rect = QRect();
}

void CanvasOverview::Place(const QRect &client, QSize content, const std::vector<PlanNode> &nodes,
                           double maxHeat, const std::vector<double> &heat) {
    const QSize room = Room(client.size());
    if (content.isEmpty() || room.isEmpty()) {
        m_rect = QRect();
        return;
    }
    const double scale = std::min(static_cast<double>(room.width()) / content.width(),
                                  static_cast<double>(room.height()) / content.height());
    const QSize size(std::max(1, static_cast<int>(content.width() * scale)),
                     std::max(1, static_cast<int>(content.height() * scale)));
    m_rect = QRect(
        QPoint(client.right() - kInset - size.width(), client.bottom() - kInset - size.height()),
        size);
    if (!m_image.isNull() && m_image.size() == size && m_content == content)
        return;
    m_content = content;
    m_scale = scale;
    m_image = QImage(size, QImage::Format_RGB32);
    if (m_image.isNull()) {
        m_rect = QRect();
        return;
    }
    m_image.fill(kOverviewBackground);
    // Each card becomes the pixels it covers, at least one: on a big plan many cards share
    // a pixel, and the one drawn last colours it.
    const int w = size.width();
    const int h = size.height();
    // A little darker than the cards' fills so that they stand out at a pixel each; the
    // heat shares are graded in steps, which one pixel cannot tell apart anyway.
    constexpr int kShades = 64;
    QRgb shades[kShades];
    for (int i = 0; i < kShades; ++i)
        shades[i] = HeatColor(maxHeat * i / (kShades - 1), maxHeat).darker(115).rgb();
    for (const PlanNode &node : nodes) {
        const CardRect &r = node.cardRect;
        if (r.right <= r.left)
            continue;
        const int x0 = std::clamp(static_cast<int>(r.left * scale), 0, w - 1);
        const int y0 = std::clamp(static_cast<int>(r.top * scale), 0, h - 1);
        const int x1 = std::clamp(static_cast<int>(r.right * scale), x0 + 1, w);
        const int y1 = std::clamp(static_cast<int>(r.bottom * scale), y0 + 1, h);
        const double value = heat.empty() ? HeatValue(node) : heat[static_cast<size_t>(node.index)];
        const double share = maxHeat > 0.0 ? std::clamp(value / maxHeat, 0.0, 1.0) : 0.0;
        const QRgb colour = shades[static_cast<int>(share * (kShades - 1))];
        for (int y = y0; y < y1; ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(m_image.scanLine(y));
            std::fill(line + x0, line + x1, colour);
        }
    }
}

void CanvasOverview::Paint(QPainter &painter, const QRectF &visible) const {
    if (m_rect.isEmpty() || m_image.isNull())
        return;
    painter.drawImage(m_rect.topLeft(), m_image);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kOverviewBorder, 1));
    painter.drawRect(m_rect.adjusted(-1, -1, 0, 0));
    // The part in view, kept inside the picture so that its frame always shows.
    QRectF frame(m_rect.left() + visible.left() * m_scale, m_rect.top() + visible.top() * m_scale,
                 visible.width() * m_scale, visible.height() * m_scale);
    frame = frame.intersected(QRectF(m_rect));
    if (frame.isEmpty())
        return;
    painter.setPen(QPen(kSelectedBorderColor, 2));
    painter.drawRect(frame.toAlignedRect().adjusted(1, 1, -1, -1));
}

QPointF CanvasOverview::ContentAt(QPointF at) const {
    if (m_scale <= 0.0)
        return {};
    const double x = (at.x() - m_rect.left()) / m_scale;
    const double y = (at.y() - m_rect.top()) / m_scale;
    return {std::clamp(x, 0.0, static_cast<double>(m_content.width())),
            std::clamp(y, 0.0, static_cast<double>(m_content.height()))};
}

} // namespace vendrel
