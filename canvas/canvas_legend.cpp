// The heat metric the cards show and its legend: a small box at the client area's top
// left naming the metric, with the colour scale from none to the plan's largest value.
// The default colouring has no legend, so its pictures stay as they always were.
#include "CPlanCanvasCtrl.h"

#include "card_style.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vendrel {

namespace {

constexpr int kLegendMargin = 8;
constexpr int kLegendPadding = 6;
constexpr int kScaleHeight = 8;
const QColor kLegendBackground(255, 255, 255, 230);

QString ScaleNumber(double value) {
    return QString::number(value, 'f', value >= 100 || value == std::floor(value) ? 0 : 2);
}

} // namespace

void CPlanCanvasCtrl::SetHeatMetric(HeatMetric metric) {
    if (metric == m_heatMetric)
        return;
    m_heatMetric = metric;
    UpdateMetricHeat();
    m_overview.Invalidate(); // its cards take the metric's colours too
    update();
}

void CPlanCanvasCtrl::UpdateMetricHeat() {
    m_metricHeat.clear();
    m_metricMaxHeat = 0.0;
    if (m_heatMetric == HeatMetric::Default)
        return;
    if (!m_figures)
        m_figures = ComputePlanFigures(m_plan);
    m_metricHeat = HeatValues(m_plan, *m_figures, m_heatMetric);
    for (double heat : m_metricHeat)
        m_metricMaxHeat = std::max(m_metricMaxHeat, heat);
}

QString CPlanCanvasCtrl::LegendText() const {
    if (m_heatMetric == HeatMetric::Default)
        return {};
    const QString unit = HeatMetricUnit(m_heatMetric);
    return QStringLiteral("色: ") + HeatMetricName(m_heatMetric) + QStringLiteral("  0 〜 ") +
           ScaleNumber(m_metricMaxHeat) + (unit.isEmpty() ? QString() : u' ' + unit);
}

QRect CPlanCanvasCtrl::LegendRect() const {
    return LegendRectIn(ClientRect());
}

// The legend's box at the top left of `area`, cut to it.
QRect CPlanCanvasCtrl::LegendRectIn(const QRect &area) const {
    if (m_heatMetric == HeatMetric::Default || !m_plan.HasRoot())
        return {};
    const QFontMetrics metrics(font());
    const int width = metrics.horizontalAdvance(LegendText()) + 2 * kLegendPadding;
    const int height = metrics.height() + kScaleHeight + 3 * kLegendPadding;
    return QRect(area.left() + kLegendMargin, area.top() + kLegendMargin, width, height) & area;
}

void CPlanCanvasCtrl::PaintLegend(QPainter &painter, const QRect &box) {
    const QFontMetrics metrics(font());
    painter.save();
    painter.setPen(kCardBorderColor);
    painter.setBrush(kLegendBackground);
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setFont(font());
    painter.setPen(kHeadingTextColor);
    const QRect text(box.left() + kLegendPadding, box.top() + kLegendPadding,
                     box.width() - 2 * kLegendPadding, metrics.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, LegendText());
    const QRect scale(text.left(), text.bottom() + 1 + kLegendPadding, text.width(), kScaleHeight);
    QLinearGradient gradient(scale.topLeft(), scale.topRight());
    gradient.setColorAt(0, HeatColor(0, 1));
    gradient.setColorAt(1, HeatColor(1, 1));
    painter.fillRect(scale, gradient);
    painter.restore();
}

} // namespace vendrel
