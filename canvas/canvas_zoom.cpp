/*
 * Works out scales and view origins one axis at a time, in pure functions that hold no state.
 */
#include "canvas_zoom.h"

#include <algorithm>
#include <cmath>

namespace vendrel {

ZoomLimits ZoomLimitsFor(double fitScale) {
    return {std::min(fitScale, kZoomFloor), kZoomCeiling};
}

double ClampZoom(double scale, const ZoomLimits &limits) {
    return std::clamp(scale, limits.min, limits.max);
}

double SteppedScale(double scale, double steps, const ZoomLimits &limits) {
    return ClampZoom(scale * std::pow(kZoomStep, steps), limits);
}

double AnchoredOrigin(double origin, double pixel, double oldScale, double newScale) {
    const double point = origin + pixel / oldScale;
    return point - pixel / newScale;
}

double CentredOrigin(double centre, int32_t pixels, double scale) {
    return centre - pixels / 2.0 / scale;
}

double ClampZoomedOrigin(double origin, int32_t content, int32_t pixels, double scale) {
    // The 0.01 floor keeps a zero scale out of the division.
    const double page = pixels / std::max(scale, 0.01);
    // Content of 1000 in a 400-pixel view at scale 1 keeps 100 units visible, so origins run from
    // -300 to 900.
    const double kept = std::min(static_cast<double>(content), page) / 4.0;
    const double lo = kept - page;
    const double hi = content - kept;
    return std::clamp(origin, lo, hi);
}

} // namespace vendrel
