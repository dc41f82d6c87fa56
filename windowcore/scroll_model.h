// The scroll-bar arithmetic of the main window, kept apart from the widgets: the range
// includes the page (a bar over content C with page P runs from 0 to max(C, P) - 1), and
// the highest position is max - page + 1.
#pragma once

#include <cstdint>
#include <optional>

namespace vendrel {

// Scroll-bar action codes.
inline constexpr uint32_t SB_LINEUP = 0;
inline constexpr uint32_t SB_LINELEFT = 0;
inline constexpr uint32_t SB_LINEDOWN = 1;
inline constexpr uint32_t SB_LINERIGHT = 1;
inline constexpr uint32_t SB_PAGEUP = 2;
inline constexpr uint32_t SB_PAGELEFT = 2;
inline constexpr uint32_t SB_PAGEDOWN = 3;
inline constexpr uint32_t SB_PAGERIGHT = 3;
inline constexpr uint32_t SB_THUMBPOSITION = 4;
inline constexpr uint32_t SB_THUMBTRACK = 5;
inline constexpr uint32_t SB_TOP = 6;
inline constexpr uint32_t SB_LEFT = 6;
inline constexpr uint32_t SB_BOTTOM = 7;
inline constexpr uint32_t SB_RIGHT = 7;
inline constexpr uint32_t SB_ENDSCROLL = 8;

// Content units moved by one arrow click.
inline constexpr int32_t kScrollLineStep = 24;

struct ScrollInfo {
    int32_t min = 0;
    int32_t max = 0;
    int32_t page = 0;
    int32_t pos = 0;
    int32_t trackPos = 0; // where the thumb is while it is dragged
};

// The bar for content of `content` units seen through a page of `page` units.
ScrollInfo MakeScrollInfo(int32_t content, int32_t page, int32_t pos);

// The highest position the bar can take: max - page + 1, but not below min.
int32_t HighestScrollPos(const ScrollInfo &info);

// Where one action moves the bar, clamped to min..HighestScrollPos; nothing for the codes
// that do not move it (top, bottom, end of scroll, unknown).
std::optional<int32_t> ScrollTarget(const ScrollInfo &info, uint32_t code);

} // namespace vendrel
