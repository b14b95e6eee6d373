/*
 * Does the arithmetic behind canvas layout: combining and inverting 2D transforms, choosing a
 * canvas scale for a window, and turning anchors into rectangles. Safe-area insets are expressed
 * as anchors too, so they pass through the same rectangle calculation.
 */
#include "gui/CanvasMath.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>

namespace gui {

Affine2 Affine2::Rotate(float radians) {
  // y points down on screen, so a counter-clockwise turn on screen is a negative maths angle.
  const float cs = std::cos(radians);
  const float sn = std::sin(radians);
  return {cs, sn, 0.f, -sn, cs, 0.f};
}

// The right-hand transform is applied first, then this one; swapping the operands changes the
// result.
Affine2 Affine2::operator*(const Affine2& o) const {
  Affine2 r;
  r.a = a * o.a + b * o.c;
  r.b = a * o.b + b * o.d;
  r.tx = a * o.tx + b * o.ty + tx;
  r.c = c * o.a + d * o.c;
  r.d = c * o.b + d * o.d;
  r.ty = c * o.tx + d * o.ty + ty;
  return r;
}

// Leaves out untouched when it returns false. Pass a different object as out, because its fields
// are written while this one's are still being read.
bool Affine2::Invert(Affine2& out) const {
  const float det = a * d - b * c;
  if (std::fabs(det) < 1e-12f) return false;
  const float inv = 1.f / det;
  out.a = d * inv;
  out.b = -b * inv;
  out.c = -c * inv;
  out.d = a * inv;
  out.tx = -(out.a * tx + out.b * ty);
  out.ty = -(out.c * tx + out.d * ty);
  return true;
}

float CanvasScaleFactor(const CanvasScaling& scaling, glm::vec2 windowSize) {
  if (windowSize.x <= 0.f || windowSize.y <= 0.f) return 1.f;
  const glm::vec2 ref = glm::max(scaling.referenceResolution, glm::vec2(1.f));
  switch (scaling.mode) {
    case ScaleMode::ConstantPixelSize: return scaling.scaleFactor > 0.f ? scaling.scaleFactor : 1.f;
    case ScaleMode::MatchWidthOrHeight: {
      const float m = std::clamp(scaling.match, 0.f, 1.f);
      const float logW = std::log2(windowSize.x / ref.x);
      const float logH = std::log2(windowSize.y / ref.y);
      // Blending logarithms makes doubling and halving cancel out. Ratios 2 and 0.5 with match 0.5
      // give 1, where a plain average would give 1.25.
      return std::exp2(logW + (logH - logW) * m);
    }
    // The smaller ratio lets the whole reference area fit in the window.
    case ScaleMode::Expand: return std::min(windowSize.x / ref.x, windowSize.y / ref.y);
  }
  return 1.f;
}

RectF ResolveAnchoredRect(glm::vec2 parentSize, const Anchoring& an) {
  const glm::vec2 aMin = an.anchorMin * parentSize;
  const glm::vec2 aMax = an.anchorMax * parentSize;
  // Parent width 1000, anchors 0 to 1, sizeDelta -100, pivot 0.5 and position 0 give width 900,
  // pivot at 500 and left edge at 50.
  const glm::vec2 size = (aMax - aMin) + an.sizeDelta;
  // The anchor reference point is where the pivot sits when anchoredPosition is zero.
  const glm::vec2 ref = aMin + (aMax - aMin) * an.pivot;
  const glm::vec2 pivotPos = ref + an.anchoredPosition;
  const glm::vec2 origin = pivotPos - size * an.pivot;
  return RectF{origin.x, origin.y, size.x, size.y};
}

Anchoring SafeAreaAnchoring(glm::vec2 windowSize, const SafeAreaInsets& insets) {
  Anchoring an;
  an.pivot = {0.5f, 0.5f};
  an.anchoredPosition = {0.f, 0.f};
  an.sizeDelta = {0.f, 0.f};
  if (windowSize.x <= 0.f || windowSize.y <= 0.f) {
    an.anchorMin = {0.f, 0.f};
    an.anchorMax = {1.f, 1.f};
    return an;
  }
  auto frac = [](float v, float total) { return std::clamp(v / total, 0.f, 1.f); };
  an.anchorMin = {frac(insets.left, windowSize.x), frac(insets.top, windowSize.y)};
  an.anchorMax = {1.f - frac(insets.right, windowSize.x), 1.f - frac(insets.bottom, windowSize.y)};
  // Insets that overlap, such as 0.7 left and 0.6 right, would put the maximum at 0.4; raising it
  // to 0.7 gives zero width, not a negative one.
  an.anchorMax = glm::max(an.anchorMax, an.anchorMin);
  return an;
}

}  // namespace gui
