// The card look as numbers: heat colours, font heights and the figures line.
#include "canvas/card_style.h"
#include "canvas/card_text.h"
#include "plan/plan_parser.h"
#include "plan/sample_plan.h"

#include <gtest/gtest.h>

#include <limits>

namespace vendrel {
namespace {

// Pins the card look to exact values: heat colours, the figure that drives them, font heights and
// the text lines. Expected colours and heights are truncated, not rounded, so a change of rounding
// in the tested functions shows up here as an off-by-one.
TEST(CardStyle, HeatColour) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double heat;
        double max;
        QColor colour;
    };
    // Each channel runs linearly from (236, 247, 255) at no heat to (255, 207, 183) at the
    // maximum. Half heat gives red 236 + 9.5 = 245.5, kept as 245. At 160.020 of 160.025 red is
    // still 254, so only the full maximum reaches 255. Infinity over infinity is not a number, so
    // that row cannot come from the plain ratio.
    const Case cases[] = {
        {0, 100, QColor(236, 247, 255)},
        {50, 100, QColor(245, 227, 219)},
        {100, 100, QColor(255, 207, 183)},
        {160.025, 160.025, QColor(255, 207, 183)},
        {160.020, 160.025, QColor(254, 207, 183)},
        {133.208, 160.025, QColor(251, 213, 195)},
        {0.439, 160.025, QColor(236, 246, 254)},
        {-5, 100, QColor(236, 247, 255)}, // below zero counts as none
        {5, 0, QColor(236, 247, 255)},    // nothing in the plan is hot
        {0, 0, QColor(236, 247, 255)},
        // Figures a hand-edited plan can hold: infinity is the hottest, not-a-number none.
        {inf, inf, QColor(255, 207, 183)},
        {100, inf, QColor(236, 247, 255)},
        {nan, 100, QColor(236, 247, 255)},
        {nan, nan, QColor(236, 247, 255)},
        {inf, 100, QColor(255, 207, 183)},
    };
    for (const Case &c : cases) {
        const QColor colour = HeatColor(c.heat, c.max);
        EXPECT_EQ(colour, c.colour) << c.heat << " of " << c.max << ": " << colour.red() << ", "
                                    << colour.green() << ", " << colour.blue();
    }
}

// A negative time counts as unmeasured, so the value falls back to the total cost.
TEST(CardStyle, HeatValueIsTimeWhenMeasuredElseCost) {
    PlanNode node;
    node.costTotal = 42;
    EXPECT_EQ(HeatValue(node), 42);
    node.actualTotalMs = 0.5;
    EXPECT_EQ(HeatValue(node), 0.5);
    node.actualTotalMs = -1;
    EXPECT_EQ(HeatValue(node), 42);
}

TEST(CardStyle, FontHeights) {
    struct Case {
        double scale;
        int title;
        int body;
    };
    // Heights are 18 and 15 times the scale, cut to whole pixels, with floors of 10 and 9. At 0.56
    // the title is 10.08, so 10, while the body's 8.4 is raised to 9.
    const Case cases[] = {{1.0, 18, 15}, {0.99, 17, 14}, {0.7392, 13, 11},
                          {0.61, 10, 9}, {0.56, 10, 9},  {0.25, 10, 9}};
    for (const Case &c : cases) {
        EXPECT_EQ(TitleFontHeight(c.scale), c.title) << c.scale;
        EXPECT_EQ(BodyFontHeight(c.scale), c.body) << c.scale;
    }
}

TEST(CardText, FiguresLine) {
    ParsedPlan sample;
    std::u16string error;
    // ASSERT stops the test on a failed parse, before nodes are indexed.
    ASSERT_TRUE(ParsePlanText(SamplePlanText, sample, error));
    EXPECT_EQ(CardMetricsText(sample.nodes[0]), u"actual 160.025 ms  rows 10  loops 1");
    EXPECT_EQ(CardMetricsText(sample.nodes[8]), u"actual 0.439 ms  rows 1000  loops 3");

    ParsedPlan plain;
    ASSERT_TRUE(ParsePlanText(u"Limit  (cost=19590.58..19590.60 rows=10 width=24)\n"
                              u"  ->  Seq Scan on t  (cost=0.00..17.49 rows=1000 width=16)\n",
                              plain, error));
    // The cost shown is the upper figure of the range, rounded: 19590.60 becomes 19591.
    EXPECT_EQ(CardMetricsText(plain.nodes[0]), u"cost 19591  推定rows 10");
    EXPECT_EQ(CardMetricsText(plain.nodes[1]), u"cost 17  推定rows 1000");

    ParsedPlan never;
    ASSERT_TRUE(ParsePlanText(u"Result  (cost=0.00..0.01 rows=1 width=4) (never executed)\n", never,
                              error));
    EXPECT_EQ(CardMetricsText(never.nodes[0]), u"cost 0  推定rows 1"); // no measured figures
}

TEST(CardStyle, EmptyStateText) {
    // Building a std::u16string makes the comparison go by characters; bare pointers would compare
    // addresses.
    EXPECT_EQ(std::u16string(kEmptyStateText),
              u"解析ボタンで EXPLAIN テキストを貼り付けるか、ファイルを開いてください。");
}

} // namespace
} // namespace vendrel
