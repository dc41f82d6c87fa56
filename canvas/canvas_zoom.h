// The arithmetic of a zoomable, pannable view over a content plane, apart from any widget
// so that every tree view can share it. A view is an origin (the content point at the
// client area's top-left corner, in content units, fractional) and a scale (window pixels
// per content unit).
#pragma once

#include <cstdint>

namespace vendrel {

// One step of Ctrl+wheel, Ctrl+= or Ctrl+- multiplies or divides the scale by this.
inline constexpr double kZoomStep = 1.25;
inline constexpr double kZoomFloor = 0.1;
inline constexpr double kZoomCeiling = 4.0;

struct ZoomLimits {
    double min;
    double max;
};

// From the smaller of the fit scale and 0.1 up to 4.0, so the fit is always reachable.
ZoomLimits ZoomLimitsFor(double fitScale);
double ClampZoom(double scale, const ZoomLimits &limits);

// The scale after `steps` wheel notches or key presses (negative steps zoom out), within
// the limits.
double SteppedScale(double scale, double steps, const ZoomLimits &limits);

// The origin along one axis that keeps the content point under window pixel `pixel`
// (client coordinates) in place when the scale changes from `oldScale` to `newScale`.
double AnchoredOrigin(double origin, double pixel, double oldScale, double newScale);

// The origin along one axis that puts content point `centre` at the middle of `pixels`.
double CentredOrigin(double centre, int32_t pixels, double scale);

// The origins a zoomed view may take along one axis: every origin the scroll bar offers
// (0 up to content - page), and beyond it as long as a quarter of the smaller of content
// and page stays in view, so that zooming at the pointer near an edge, or on content
// smaller than the view, can keep the point under the pointer.
double ClampZoomedOrigin(double origin, int32_t content, int32_t pixels, double scale);

} // namespace vendrel
