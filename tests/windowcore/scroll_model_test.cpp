/*
 * Checks scroll arithmetic on plain values: a ScrollInfo comes from MakeScrollInfo or is filled by
 * hand, and ScrollTarget then tells where a scroll code leads from it. The range includes both
 * ends, so the highest position is max - page + 1, where the last page ends exactly at max.
 * ScrollPage is checked apart from these, as the conversion of a pixel extent to content units.
 */
#include "windowcore/scroll_model.h"

#include "canvas/scroll_range.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

using namespace vendrel;

TEST(ScrollModel, RangeIncludesThePage) {
    const ScrollInfo info = MakeScrollInfo(1000, 400, 0);
    EXPECT_EQ(info.min, 0);
    EXPECT_EQ(info.max, 999);
    EXPECT_EQ(info.page, 400);
    EXPECT_EQ(HighestScrollPos(info), 600);

    // Content narrower than the page: the range is the page, and the bar cannot move.
    const ScrollInfo small = MakeScrollInfo(300, 400, 50);
    EXPECT_EQ(small.max, 399);
    EXPECT_EQ(HighestScrollPos(small), 0);
    EXPECT_EQ(small.pos, 0);

    // A position beyond the end is pulled back to it.
    EXPECT_EQ(MakeScrollInfo(1000, 400, 650).pos, 600);
}

TEST(ScrollModel, ActionsOnContentOf1000WithPage400) {
    struct Case {
        int32_t pos;
        uint32_t code;
        std::optional<int32_t> expected;
    };
    // A line step is 24 and a page step is the page, 400, both held within 0 to 600: 590 + 24 =
    // 614 gives 600, and 10 - 24 gives 0. Codes that yield no target must give nullopt rather than
    // the current position.
    const Case cases[] = {
        {0, SB_LINEDOWN, 24},      {590, SB_LINEDOWN, 600},      {600, SB_LINERIGHT, 600},
        {30, SB_LINEUP, 6},        {10, SB_LINELEFT, 0},         {300, SB_PAGEDOWN, 600},
        {100, SB_PAGERIGHT, 500},  {100, SB_PAGEUP, 0},          {550, SB_PAGELEFT, 150},
        {0, SB_TOP, std::nullopt}, {0, SB_BOTTOM, std::nullopt}, {0, SB_ENDSCROLL, std::nullopt},
        {0, 99u, std::nullopt},
    };
    for (const Case &c : cases) {
        const ScrollInfo info = MakeScrollInfo(1000, 400, c.pos);
        EXPECT_EQ(ScrollTarget(info, c.code), c.expected) << "pos " << c.pos << " code " << c.code;
    }
}

TEST(ScrollModel, ThumbUsesTheFull32BitTrackPosition) {
    ScrollInfo info = MakeScrollInfo(200000, 400, 10);
    info.trackPos = 70000; // beyond the 16 bits of a scroll message
    EXPECT_EQ(ScrollTarget(info, SB_THUMBTRACK), 70000);
    EXPECT_EQ(ScrollTarget(info, SB_THUMBPOSITION), 70000);
    info.trackPos = 250000;
    // The highest position is 199999 - 400 + 1 = 199600, so a track position past it is pulled
    // back.
    EXPECT_EQ(ScrollTarget(info, SB_THUMBTRACK), 199600);
}

TEST(ScrollModel, StepsNearTheInt32LimitsDoNotWrap) {
    ScrollInfo info;
    info.min = 0;
    info.max = INT32_MAX;
    info.page = 1000;
    info.pos = INT32_MAX - 1000;
    // The start is one below the highest position, INT32_MAX - 1000 + 1, so a page of 1000 moves
    // it by just one.
    EXPECT_EQ(ScrollTarget(info, SB_PAGEDOWN), INT32_MAX - 999);
    info.min = INT32_MIN;
    info.pos = INT32_MIN + 5;
    // Only 5 units are left above the type's lowest value, so subtracting a line step of 24 in 32
    // bits would overflow; the target must stop at min.
    EXPECT_EQ(ScrollTarget(info, SB_LINEUP), INT32_MIN);
}

TEST(ScrollModel, PageInContentUnits) {
    struct Case {
        int32_t pixels;
        double scale;
        int32_t expected;
    };
    const Case cases[] = {
        {858, 1.0, 858},     {500, 0.25, 2000}, {100, 0.3, 333}, // truncated, not rounded
        {500, 0.001, 50000},                                     // the scale counts as 0.01
        {0, 1.0, 1},         {-5, 1.0, 1},                       // at least one unit
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScrollPage(c.pixels, c.scale), c.expected) << c.pixels << " / " << c.scale;
}
