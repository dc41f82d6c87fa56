// What the cards' colours show: each metric's values from the node figures, the cards
// repainted in the chosen metric's heat with a legend naming it, and the default colouring
// painted exactly as before, without a legend.
#include "canvas_test_access.h"
#include "canvas_test_support.h"

#include "canvas/card_style.h"
#include "canvas/heat_metric.h"
#include "plan/sample_plan.h"

#include <cmath>

namespace vendrel {
namespace {

// The join 9 ms in all, its scan 2 ms a loop over 2 loops; buffers and I/O time as
// PostgreSQL prints them, the children's included.
constexpr char16_t kJoin[] =
    u"Hash Join  (cost=1.00..9.00 rows=10 width=4) (actual time=0.100..9.000 rows=10 loops=1)\n"
    u"  Buffers: shared hit=10 read=20, temp read=7 written=7\n"
    u"  I/O Timings: shared read=4.000\n"
    u"  ->  Seq Scan on a  (cost=0.00..4.00 rows=1 width=4) (actual time=0.100..2.000 rows=10 "
    u"loops=2)\n"
    u"        Buffers: shared read=15\n"
    u"        I/O Timings: shared read=3.500\n";

TEST(HeatMetric, ValuesOfEachMetric) {
    const ParsedPlan plan = ParseOrFail(kJoin);
    struct Case {
        HeatMetric metric;
        std::vector<double> values;
    };
    const Case cases[] = {
        {HeatMetric::Default, {9, 2}},       // total time per loop, as the cards always had
        {HeatMetric::ExclusiveTime, {5, 4}}, // 9 less the scan's 2 x 2
        {HeatMetric::Rows, {10, 20}},        // over every loop
        {HeatMetric::Misestimate, {1, 10}},  {HeatMetric::Cost, {5, 4}},
        {HeatMetric::BuffersRead, {12, 15}}, // shared 20 - 15, and temp 7
        {HeatMetric::IoTime, {0.5, 3.5}},
    };
    for (const Case &c : cases) {
        const std::vector<double> values = HeatValues(plan, ComputePlanFigures(plan), c.metric);
        ASSERT_EQ(values.size(), c.values.size()) << HeatMetricName(c.metric).toStdString();
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], c.values[i], 1e-9)
                << HeatMetricName(c.metric).toStdString() << " node " << i;
    }
    // A plain EXPLAIN has no times: every time metric is cold, never NaN.
    const ParsedPlan plain = ParseOrFail(u"Seq Scan on t  (cost=0.00..4.00 rows=1 width=4)\n");
    const PlanFigures figures = ComputePlanFigures(plain);
    EXPECT_EQ(HeatValues(plain, figures, HeatMetric::ExclusiveTime), std::vector<double>{0});
    EXPECT_EQ(HeatValues(plain, figures, HeatMetric::Cost), std::vector<double>{4});
}

QPoint FillPoint(const CardRect &r) {
    return {r.left + 6, (r.top + r.bottom) / 2};
}

TEST(HeatMetric, CardsShowTheChosenMetricWithALegend) {
    CPlanCanvasCtrl canvas;
    canvas.resize(560, 1330);
    canvas.SetPlan(ParseOrFail(SamplePlanText));
    const QImage before = Render(canvas);
    EXPECT_TRUE(CanvasTestAccess::LegendRect(canvas).isEmpty());
    const std::vector<double> exclusive =
        HeatValues(canvas.Plan(), ComputePlanFigures(canvas.Plan()), HeatMetric::ExclusiveTime);
    const size_t hottest = static_cast<size_t>(
        std::max_element(exclusive.begin(), exclusive.end()) - exclusive.begin());
    ASSERT_NE(hottest, 0u) << "the root is hottest by total time, not by its own";

    canvas.SetHeatMetric(HeatMetric::ExclusiveTime);
    EXPECT_EQ(canvas.GetHeatMetric(), HeatMetric::ExclusiveTime);
    const QImage after = Render(canvas);
    const QPoint root = FillPoint(canvas.Plan().nodes[0].cardRect);
    const QPoint hot = FillPoint(canvas.Plan().nodes[hottest].cardRect);
    EXPECT_EQ(PixelAt(before, root.x(), root.y()), QColor(255, 207, 183));
    EXPECT_EQ(PixelAt(after, root.x(), root.y()), HeatColor(exclusive[0], exclusive[hottest]));
    EXPECT_NE(PixelAt(after, root.x(), root.y()), QColor(255, 207, 183));
    EXPECT_EQ(PixelAt(after, hot.x(), hot.y()), QColor(255, 207, 183));

    // The legend names the metric and its scale, at the top left, over the background.
    const QRect legend = CanvasTestAccess::LegendRect(canvas);
    ASSERT_FALSE(legend.isEmpty());
    EXPECT_TRUE(
        CanvasTestAccess::LegendText(canvas).startsWith(QStringLiteral("色: 排他時間  0 〜 ")));
    EXPECT_TRUE(CanvasTestAccess::LegendText(canvas).endsWith(QStringLiteral(" ms")));
    const QPoint inside = legend.topLeft() + QPoint(3, 3);
    EXPECT_NE(PixelAt(after, inside.x(), inside.y()), PixelAt(before, inside.x(), inside.y()));
    const QPoint scaleEnd(legend.right() - 7, legend.bottom() - 7);
    EXPECT_EQ(PixelAt(after, scaleEnd.x(), scaleEnd.y()).red(), 255);

    // A saved picture carries the same legend at its own top left; the default's none.
    const QImage picture = canvas.RenderPicture(1.0);
    const QRect pictureLegend = legend.translated(-legend.topLeft() + QPoint(8, 8));
    const QPoint pictureScaleEnd(pictureLegend.right() - 7, pictureLegend.bottom() - 7);
    EXPECT_EQ(PixelAt(picture, pictureLegend.left(), pictureLegend.top()), kCardBorderColor);
    EXPECT_EQ(PixelAt(picture, pictureScaleEnd.x(), pictureScaleEnd.y()).red(), 255);

    // Back to the default: every pixel as before.
    canvas.SetHeatMetric(HeatMetric::Default);
    EXPECT_TRUE(CanvasTestAccess::LegendRect(canvas).isEmpty());
    EXPECT_EQ(Render(canvas), before);
    EXPECT_NE(PixelAt(canvas.RenderPicture(1.0), pictureLegend.left(), pictureLegend.top()),
              kCardBorderColor);
}

// The overview's cards take the metric's colours too, and the default's again after it.
TEST(HeatMetric, TheOverviewFollowsTheMetric) {
    CPlanCanvasCtrl canvas;
    ShowCanvas(canvas, 400, 300);
    canvas.SetOverviewEnabled(true);
    canvas.SetPlan(ParseOrFail(SamplePlanText));
    CanvasTestAccess::SetScale(canvas, 1.0);
    const QRect overview = CanvasTestAccess::OverviewRect(canvas);
    ASSERT_FALSE(overview.isEmpty());
    const QImage before = Render(canvas).copy(overview);
    canvas.SetHeatMetric(HeatMetric::ExclusiveTime);
    EXPECT_NE(Render(canvas).copy(overview), before);
    canvas.SetHeatMetric(HeatMetric::Default);
    EXPECT_EQ(Render(canvas).copy(overview), before);
}

// A new plan is coloured in the chosen metric at once.
TEST(HeatMetric, ANewPlanKeepsTheMetric) {
    CPlanCanvasCtrl canvas;
    canvas.resize(800, 600);
    canvas.SetHeatMetric(HeatMetric::IoTime);
    EXPECT_TRUE(CanvasTestAccess::LegendRect(canvas).isEmpty()) << "no plan, no legend";
    canvas.SetPlan(ParseOrFail(kJoin));
    CanvasTestAccess::SetScale(canvas, 1.0);
    const QImage image = Render(canvas);
    const QPoint scan = FillPoint(canvas.Plan().nodes[1].cardRect);
    EXPECT_EQ(PixelAt(image, scan.x(), scan.y()), QColor(255, 207, 183));
    EXPECT_EQ(CanvasTestAccess::LegendText(canvas), QStringLiteral("色: I/O 時間  0 〜 3.50 ms"));
}

} // namespace
} // namespace vendrel
