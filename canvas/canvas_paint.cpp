// Painting: the whole client area is drawn into an image and copied to the window in one
// block, so scrolling and resizing do not flicker. Only cards and connectors that can
// reach into the window are drawn; what that leaves out has no pixel inside it.
#include "CPlanCanvasCtrl.h"

#include "canvas/card_style.h"
#include "canvas/card_text.h"
#include "platform/drawing.h"
#include "platform/fonts.h"

#include <QFontMetrics>
#include <QFrame>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>

namespace vendrel {

namespace {

// Window pixels that a drawing reaches beyond its mapped geometry: the 3-pixel border
// and the 2-pixel connectors reach one; the rest is margin.
constexpr int kCullMargin = 4;

// Mapped coordinates are kept far inside int so that sums and spans cannot overflow;
// anything that far out is off the window anyway.
constexpr double kFarAway = 1 << 28;

int Truncate(double value) {
    return static_cast<int>(std::clamp(value, -kFarAway, kFarAway));
}

bool IsPlaced(const CardRect &r) {
    return r.right > r.left;
}

// The fit never goes below this scale; only a user's zoom does, and then the card's three
// texts give way to its title alone, while the card is tall enough (window pixels) to hold it.
constexpr double kSmallTextScale = 0.25;
constexpr int kSmallestTitleCard = 12;

int64_t CentreX(const CardRect &r) {
    return (static_cast<int64_t>(r.left) + r.right) / 2;
}

} // namespace

int CPlanCanvasCtrl::MapX(int64_t x) const {
    return Truncate((static_cast<double>(x) - m_scrollX - m_fracX) * m_scale);
}

int CPlanCanvasCtrl::MapY(int64_t y) const {
    return Truncate((static_cast<double>(y) - m_scrollY - m_fracY) * m_scale);
}

PixelRect CPlanCanvasCtrl::MapCard(const CardRect &rect) const {
    return {MapX(rect.left), MapY(rect.top), MapX(rect.right), MapY(rect.bottom)};
}

void CPlanCanvasCtrl::paintEvent(QPaintEvent *) {
    QPainter window(this);
    if (m_bordered)
        PaintFrame(window);
    const QRect client = ClientRect();
    if (client.width() <= 0 || client.height() <= 0)
        return;
    window.drawImage(client.topLeft(), PaintClient(devicePixelRatioF()));
    // What belongs to the window, not to the picture of the tree: the overview and the
    // keyboard's focus frame.
    if (const QRect overview = OverviewRect(); !overview.isEmpty()) {
        window.setClipRect(client);
        const QRectF visible(OriginX(), OriginY(), client.width() / m_scale,
                             client.height() / m_scale);
        m_overview.Paint(window, visible);
    }
    if (const QRect legend = LegendRect(); !legend.isEmpty()) {
        window.setClipRect(client);
        PaintLegend(window, legend);
    }
    if (m_showFocusFrame && hasFocus()) {
        window.setClipRect(client);
        window.setBrush(Qt::NoBrush);
        window.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        window.drawRect(client.adjusted(1, 1, -2, -2));
    }
}

// The image has the client area's size in device pixels and the device pixel ratio, so
// that at a ratio of 2 every pixel of the drawing is a block of 2 x 2 device pixels and
// text is rasterised at the device's resolution; copying it to the window scales nothing.
QImage CPlanCanvasCtrl::PaintClient(qreal ratio) {
    const QRect client = ClientRect();
    QImage buffer(static_cast<int>(std::ceil(client.width() * ratio)),
                  static_cast<int>(std::ceil(client.height() * ratio)), QImage::Format_RGB32);
    buffer.setDevicePixelRatio(ratio);
    QPainter painter(&buffer);
    Paint(painter, client.width(), client.height());
    return buffer;
}

// One pixel around the client area in the colour the style gives the frames of views
// (the tree, the text panes). The style's own frame is drawn once at a ratio of 1 and its
// colour read back: at other ratios it may leave part of the pixel ring unpainted.
void CPlanCanvasCtrl::PaintFrame(QPainter &painter) {
    QImage probe(8, 8, QImage::Format_RGB32);
    probe.fill(palette().color(QPalette::Window));
    {
        QPainter probePainter(&probe);
        QStyleOptionFrame option;
        option.initFrom(this);
        option.rect = probe.rect();
        option.lineWidth = 1;
        option.midLineWidth = 0;
        option.frameShape = QFrame::StyledPanel;
        option.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_Frame, &option, &probePainter, this);
    }
    const QColor colour = probe.pixelColor(0, 4);
    const QRect all = rect();
    painter.fillRect(QRect(all.left(), all.top(), all.width(), 1), colour);
    painter.fillRect(QRect(all.left(), all.bottom(), all.width(), 1), colour);
    painter.fillRect(QRect(all.left(), all.top(), 1, all.height()), colour);
    painter.fillRect(QRect(all.right(), all.top(), 1, all.height()), colour);
}

void CPlanCanvasCtrl::Paint(QPainter &painter, int width, int height) {
    // Shapes are aliased so that every edge lands on the pixel; text is smoothed.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    FillSolidRect(painter, {0, 0, width, height}, kCanvasBackground);
    m_titleFont = CreatePlatformFont(kCardFontFace, TitleFontHeight(m_scale), kTitleFontWeight);
    m_bodyFont = CreatePlatformFont(kCardFontFace, BodyFontHeight(m_scale), kBodyFontWeight);

    if (!m_plan.HasRoot())
        PaintEmptyState(painter, width, height);
    else if (m_cullHidden)
        PaintVisible(painter, width, height);
    else
        PaintEverything(painter);
}

void CPlanCanvasCtrl::PaintEmptyState(QPainter &painter, int width, int height) {
    painter.setFont(m_titleFont);
    painter.setPen(kEmptyStateTextColor);
    DrawTextInRect(painter, {0, 0, width, height}, QString::fromUtf16(kEmptyStateText),
                   kTextSingleLine | kTextCenter | kTextVCenter);
}

void CPlanCanvasCtrl::PaintVisible(QPainter &painter, int width, int height) {
    // The content area whose drawings can reach into the window.
    const int64_t x0 = m_scrollX + static_cast<int64_t>(std::floor(-kCullMargin / m_scale)) - 1;
    const int64_t x1 =
        m_scrollX + static_cast<int64_t>(std::ceil((width + kCullMargin) / m_scale)) + 1;
    const int64_t y0 = m_scrollY + static_cast<int64_t>(std::floor(-kCullMargin / m_scale)) - 1;
    const int64_t y1 =
        m_scrollY + static_cast<int64_t>(std::ceil((height + kCullMargin) / m_scale)) + 1;

    std::vector<NodeIndex> cards;
    const auto [firstRow, lastRow] = m_rows.RowsBetween(y0, y1);
    for (int32_t row = firstRow; row < lastRow; ++row) {
        for (const CardRows::Entry &entry : m_rows.EntriesBetween(row, x0, x1)) {
            const PlanNode &node = m_plan.nodes[static_cast<size_t>(entry.node)];
            const CardRect &r = node.cardRect;
            if (r.right > x0 && r.left < x1 && r.bottom > y0 && r.top < y1)
                cards.push_back(entry.node);
            if (!node.childIndices().empty() && r.bottom < y1 && r.top + LevelPitch > y0)
                DrawConnectorsBetween(painter, node, x0, x1);
        }
    }
    // Cards lie on top of every connector and are drawn in plan order.
    std::sort(cards.begin(), cards.end());
    for (NodeIndex index : cards)
        DrawCard(painter, m_plan.nodes[static_cast<size_t>(index)]);
}

void CPlanCanvasCtrl::PaintEverything(QPainter &painter) {
    for (const PlanNode &node : m_plan.nodes)
        for (NodeIndex child : node.childIndices())
            DrawConnector(painter, node, m_plan.nodes[static_cast<size_t>(child)]);
    for (const PlanNode &node : m_plan.nodes)
        DrawCard(painter, node);
}

void CPlanCanvasCtrl::DrawConnector(QPainter &painter, const PlanNode &parent,
                                    const PlanNode &child) {
    if (!IsPlaced(parent.cardRect) || !IsPlaced(child.cardRect))
        return;
    const int px = MapX(CentreX(parent.cardRect));
    const int py = MapY(parent.cardRect.bottom);
    const int cx = MapX(CentreX(child.cardRect));
    const int cy = MapY(child.cardRect.top);
    const int my = py + (cy - py) / 2;
    DrawTwoPixelLine(painter, px, py, px, my, kConnectorColor);
    DrawTwoPixelLine(painter, px, my, cx, my, kConnectorColor);
    DrawTwoPixelLine(painter, cx, my, cx, cy, kConnectorColor);
}

void CPlanCanvasCtrl::DrawConnectorsBetween(QPainter &painter, const PlanNode &parent, int64_t x0,
                                            int64_t x1) {
    const std::span<const NodeIndex> children = parent.childIndices();
    auto rectOf = [this](NodeIndex i) -> const CardRect & {
        return m_plan.nodes[static_cast<size_t>(i)].cardRect;
    };
    // Children are placed left to right, all on the row below the parent.
    const CardRect &first = rectOf(children.front());
    const CardRect &last = rectOf(children.back());
    if (!IsPlaced(parent.cardRect) || !IsPlaced(first))
        return;
    const int px = MapX(CentreX(parent.cardRect));
    const int py = MapY(parent.cardRect.bottom);
    const int cy = MapY(first.top);
    const int my = py + (cy - py) / 2;
    // Every elbow runs down from the parent and along one crossbar; together they cover
    // the crossbar from the parent to the outermost children.
    DrawTwoPixelLine(painter, px, py, px, my, kConnectorColor);
    DrawTwoPixelLine(painter, std::min(px, MapX(CentreX(first))), my,
                     std::max(px, MapX(CentreX(last))), my, kConnectorColor);

    auto from = std::partition_point(children.begin(), children.end(),
                                     [&](NodeIndex c) { return CentreX(rectOf(c)) < x0; });
    for (auto it = from; it != children.end() && CentreX(rectOf(*it)) < x1; ++it) {
        const int cx = MapX(CentreX(rectOf(*it)));
        DrawTwoPixelLine(painter, cx, my, cx, cy, kConnectorColor);
    }
}

// Below the fit's smallest scale, reached only by zooming out, the texts would not fit
// their places: the title alone names the card, centred in its height, while the card can
// hold it; then the card stands by its fill and border.
PixelRect CPlanCanvasCtrl::TitleRect(const PixelRect &r) const {
    if (m_scale < kSmallTextScale) {
        if (r.bottom - r.top < kSmallestTitleCard)
            return {};
        return {r.left + 3, r.top, r.right - 3, r.bottom};
    }
    auto a = [this](int n) { return static_cast<int>(n * m_scale); };
    return {r.left + a(12), r.top + a(10), r.right - a(12), r.top + a(10) + a(22)};
}

bool CPlanCanvasCtrl::TitleCutOff(const PlanNode &node) const {
    const QString name = CardString(node.name());
    if (name.size() < static_cast<qsizetype>(node.name().size()))
        return true;
    const PixelRect title = TitleRect(MapCard(node.cardRect));
    if (title.IsEmpty())
        return !name.isEmpty();
    const QFontMetrics metrics(
        CreatePlatformFont(kCardFontFace, TitleFontHeight(m_scale), kTitleFontWeight));
    return metrics.elidedText(name, Qt::ElideRight, title.Width()) != name;
}

void CPlanCanvasCtrl::DrawCard(QPainter &painter, const PlanNode &node) {
    if (!IsPlaced(node.cardRect))
        return;
    const PixelRect r = MapCard(node.cardRect);
    const bool selected = node.index == m_selectedIndex;
    DrawRoundRect(painter, r, kCardCornerSize, kCardCornerSize,
                  selected ? kSelectedPenWidth : kCardPenWidth,
                  selected ? kSelectedBorderColor : kCardBorderColor,
                  m_metricHeat.empty()
                      ? HeatColor(HeatValue(node), m_maxHeat)
                      : HeatColor(m_metricHeat[static_cast<size_t>(node.index)], m_metricMaxHeat));
    if (IsFindMatch(node.index))
        DrawFindOutline(painter, r);

    painter.setFont(m_titleFont);
    painter.setPen(kHeadingTextColor);
    if (m_scale < kSmallTextScale) {
        DrawTextInRect(painter, TitleRect(r), CardString(node.name()),
                       kTextSingleLine | kTextEndEllipsis | kTextVCenter);
        return;
    }
    DrawTextInRect(painter, TitleRect(r), CardString(node.name()),
                   kTextSingleLine | kTextEndEllipsis);
    auto a = [this](int n) { return static_cast<int>(n * m_scale); };
    painter.setFont(m_bodyFont);
    painter.setPen(kBodyTextColor);
    DrawTextInRect(painter, {r.left + a(12), r.top + a(34), r.right - a(12), r.top + a(34) + a(28)},
                   CardString(node.cardText()), kTextWordBreak | kTextEndEllipsis);
    painter.setPen(kMetricsTextColor);
    DrawTextInRect(painter, {r.left + a(12), r.top + a(66), r.right - a(12), r.bottom - a(8)},
                   CardString(CardMetricsText(node)), kTextSingleLine | kTextEndEllipsis);
}

} // namespace vendrel
