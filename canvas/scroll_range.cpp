/*
 * Converts a client area in pixels to content units and derives from it the largest scroll offset
 * along one axis.
 */
#include "scroll_range.h"

#include <algorithm>

namespace vendrel {

int32_t ScrollPage(int32_t pixels, double scale) {
    const double s = std::max(scale, 0.01);
    const double page = static_cast<double>(pixels) / s;
    if (page < 1.0)
        return 1;
    // Converting a double beyond the int32_t range is undefined, so the page is capped first.
    if (page > 2147483647.0)
        return 2147483647;
    return static_cast<int32_t>(page);
}

ScrollRange MakeScrollRange(int32_t content, int32_t pixels, double scale) {
    ScrollRange range;
    range.content = content;
    range.page = ScrollPage(pixels, scale);
    // 64-bit, so that no difference can wrap.
    range.maxOffset =
        static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(content) - range.page, 0));
    return range;
}

} // namespace vendrel
