/*
 * Checks the layout arithmetic behind the GUI without a world, a window or any drawing. The tests
 * turn a window size into a canvas scale factor, resolve anchors into rectangles inside a parent,
 * and run points through affine transforms. Coordinates start at the top-left with y growing
 * downwards, which the expected rectangles and the sign of the rotation rely on.
 */
#include "gui/CanvasMath.h"

#include <cmath>

#include <gtest/gtest.h>

namespace gui {
namespace {

struct ScaleCase {
  const char* name;
  glm::vec2 window;
  float expand;  // expected factor in Expand mode
  float match;   // expected factor for MatchWidthOrHeight 0.5
};

TEST(CanvasMath, ScalesReferenceResolutionToEveryAspect) {
  // The 0.5 match factor is the geometric mean of the width and height ratios. For 1024x768 these
  // are 0.533 and 0.711, giving about 0.616; for portrait, 0.5625 and 1.778 cancel out to 1.
  const ScaleCase cases[] = {
      {"16:9 1080p", {1920, 1080}, 1.f, 1.f},
      {"16:9 720p", {1280, 720}, 2.f / 3.f, 2.f / 3.f},
      {"4:3", {1024, 768}, 1024.f / 1920.f, std::sqrt((1024.f / 1920.f) * (768.f / 1080.f))},
      {"21:9", {2560, 1080}, 1.f, std::sqrt(2560.f / 1920.f)},
      {"portrait", {1080, 1920}, 1080.f / 1920.f, 1.f},
  };
  for (const auto& c : cases) {
    // Relies on the defaults being Expand mode with a 1920x1080 reference.
    CanvasScaling expand;
    const float s = CanvasScaleFactor(expand, c.window);
    EXPECT_NEAR(s, c.expand, 1e-4f) << c.name;
    // Expand keeps the whole reference rectangle on screen: the canvas is at least 1920x1080
    // units and matches one of them exactly.
    const glm::vec2 canvas = c.window / s;
    EXPECT_GE(canvas.x, 1920.f - 0.5f) << c.name;
    EXPECT_GE(canvas.y, 1080.f - 0.5f) << c.name;
    EXPECT_TRUE(std::fabs(canvas.x - 1920.f) < 0.5f || std::fabs(canvas.y - 1080.f) < 0.5f) << c.name;

    CanvasScaling match;
    match.mode = ScaleMode::MatchWidthOrHeight;
    match.match = 0.5f;
    EXPECT_NEAR(CanvasScaleFactor(match, c.window), c.match, 1e-4f) << c.name;
  }
}

TEST(CanvasMath, MatchFactorEndsFollowWidthOrHeight) {
  CanvasScaling s;
  s.mode = ScaleMode::MatchWidthOrHeight;
  // Match 0 takes the width ratio alone, 2560 / 1920 = 1.333, and match 1 the height ratio alone,
  // 1080 / 1080 = 1.
  s.match = 0.f;
  EXPECT_NEAR(CanvasScaleFactor(s, {2560, 1080}), 2560.f / 1920.f, 1e-5f);
  s.match = 1.f;
  EXPECT_NEAR(CanvasScaleFactor(s, {2560, 1080}), 1.f, 1e-5f);
  s.mode = ScaleMode::ConstantPixelSize;
  s.scaleFactor = 2.f;
  EXPECT_EQ(CanvasScaleFactor(s, {800, 600}), 2.f);
  // A minimised window (zero size) must not produce infinities.
  EXPECT_EQ(CanvasScaleFactor(CanvasScaling{}, {0, 0}), 1.f);
}

struct AnchorCase {
  const char* name;
  Anchoring anchoring;
  RectF expected;
};

TEST(CanvasMath, ResolvesAnchoredRectangles) {
  const glm::vec2 parent{1000.f, 500.f};
  auto make = [](glm::vec2 mn, glm::vec2 mx, glm::vec2 pivot, glm::vec2 pos, glm::vec2 size) {
    Anchoring a;
    a.anchorMin = mn;
    a.anchorMax = mx;
    a.pivot = pivot;
    a.anchoredPosition = pos;
    a.sizeDelta = size;
    return a;
  };
  // The size is the anchor span times the parent plus sizeDelta, and the pivot lands at the anchor
  // point plus anchoredPosition. For the stretch with margins, the width is 1000 - 40 = 960 around
  // a pivot at 500, so x = 500 - 480 = 20.
  const AnchorCase cases[] = {
      {"centred", make({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}), {450, 225, 100, 50}},
      {"bottom-right pedal", make({1, 1}, {1, 1}, {1, 1}, {-20, -30}, {200, 300}), {780, 170, 200, 300}},
      {"top-left with offset", make({0, 0}, {0, 0}, {0, 0}, {10, 20}, {64, 64}), {10, 20, 64, 64}},
      {"stretch with margins", make({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}), {20, 10, 960, 480}},
      {"top bar stretched", make({0, 0}, {1, 0}, {0.5f, 0}, {0, 8}, {0, 120}), {0, 8, 1000, 120}},
      {"pivot moves with offset", make({0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -10}, {300, 100}), {350, 390, 300, 100}},
  };
  for (const auto& c : cases) {
    const RectF r = ResolveAnchoredRect(parent, c.anchoring);
    EXPECT_NEAR(r.x, c.expected.x, 1e-3f) << c.name;
    EXPECT_NEAR(r.y, c.expected.y, 1e-3f) << c.name;
    EXPECT_NEAR(r.width, c.expected.width, 1e-3f) << c.name;
    EXPECT_NEAR(r.height, c.expected.height, 1e-3f) << c.name;
  }
}

TEST(CanvasMath, SafeAreaKeepsInsetsFree) {
  const glm::vec2 window{2400, 1080};
  // The insets run left, top, right, bottom, so the right edge is 2400 - 60 = 2340 and the bottom
  // edge 1080 - 40 = 1040.
  const Anchoring a = SafeAreaAnchoring(window, {120, 0, 60, 40});
  const RectF r = ResolveAnchoredRect({2400, 1080}, a);
  EXPECT_NEAR(r.x, 120.f, 1e-3f);
  EXPECT_NEAR(r.y, 0.f, 1e-3f);
  EXPECT_NEAR(r.XMax(), 2340.f, 1e-2f);
  EXPECT_NEAR(r.YMax(), 1040.f, 1e-2f);
  // Insets larger than the window collapse to an empty rect instead of a negative one.
  const RectF collapsed = ResolveAnchoredRect(window, SafeAreaAnchoring(window, {2000, 0, 2000, 0}));
  EXPECT_GE(collapsed.width, 0.f);
}

TEST(CanvasMath, AffineRotationAndInverse) {
  // A positive z angle turns counter-clockwise on screen: +x goes to screen up (-y).
  const Affine2 r = Affine2::Rotate(3.14159265f / 2.f);
  const glm::vec2 p = r.Apply({1.f, 0.f});
  EXPECT_NEAR(p.x, 0.f, 1e-5f);
  EXPECT_NEAR(p.y, -1.f, 1e-5f);
  const Affine2 m = Affine2::Translate({5, 7}) * r * Affine2::Scale({2, 3});
  Affine2 inv;
  ASSERT_TRUE(m.Invert(inv));
  // The round trip must return the starting point whichever order the product applies its factors
  // in.
  const glm::vec2 back = inv.Apply(m.Apply({3.f, -4.f}));
  EXPECT_NEAR(back.x, 3.f, 1e-4f);
  EXPECT_NEAR(back.y, -4.f, 1e-4f);
  // A zero x scale flattens the plane onto a line, so no inverse exists.
  EXPECT_FALSE(Affine2::Scale({0, 1}).Invert(inv));
}

}  // namespace
}  // namespace gui
