/*
 * Computes a scroll bar's range and the position an action leads to. Nothing here changes an
 * existing bar: the caller has to store the returned target.
 */
#include "scroll_model.h"

#include <algorithm>

namespace vendrel {

ScrollInfo MakeScrollInfo(int32_t content, int32_t page, int32_t pos) {
    ScrollInfo info;
    info.min = 0;
    info.max = std::max(content, page) - 1;
    info.page = page;
    // Content 1000 with page 300 gives max 999 and a highest position of 700. Content 100 gives
    // max 299, so the position can only be 0.
    info.pos = std::clamp(pos, info.min, std::max(info.min, info.max - page + 1));
    info.trackPos = info.pos;
    return info;
}

int32_t HighestScrollPos(const ScrollInfo &info) {
    const int64_t highest = static_cast<int64_t>(info.max) - info.page + 1;
    return static_cast<int32_t>(std::max<int64_t>(info.min, highest));
}

std::optional<int32_t> ScrollTarget(const ScrollInfo &info, uint32_t code) {
    // 64-bit so that a step near the ends of the int32 range cannot wrap.
    int64_t wanted = 0;
    switch (code) {
    case SB_LINEUP:
        wanted = static_cast<int64_t>(info.pos) - kScrollLineStep;
        break;
    case SB_LINEDOWN:
        wanted = static_cast<int64_t>(info.pos) + kScrollLineStep;
        break;
    case SB_PAGEUP:
        wanted = static_cast<int64_t>(info.pos) - info.page;
        break;
    case SB_PAGEDOWN:
        wanted = static_cast<int64_t>(info.pos) + info.page;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The dragged thumb gives an absolute position, not a step from pos.
        wanted = info.trackPos;
        break;
    default:
        return std::nullopt;
    }
    // With a highest position of 700, a line down from 690 wants 714 and gets 700.
    return static_cast<int32_t>(std::clamp<int64_t>(wanted, info.min, HighestScrollPos(info)));
}

} // namespace vendrel
