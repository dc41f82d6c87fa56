// How far the canvas view scrolls along one axis, in content units (unscaled pixels): the
// part of the content the client area shows at the current scale, and the largest offset
// that still fills it.
#pragma once

#include <cstdint>

namespace vendrel {

struct ScrollRange {
    int32_t content = 0;   // the content's extent, margins included
    int32_t page = 1;      // what the client area shows of it
    int32_t maxOffset = 0; // content - page, but at least 0: offsets run from 0 to here
};

// The page of a canvas side in content units: pixels / scale truncated, at least 1; the
// scale counts as at least 0.01.
int32_t ScrollPage(int32_t pixels, double scale);

// The range along an axis with `content` units of content and `pixels` of client area.
ScrollRange MakeScrollRange(int32_t content, int32_t pixels, double scale);

} // namespace vendrel
