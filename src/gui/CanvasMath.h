#pragma once
// Pure layout maths behind Canvas and RectTransform, kept free of engine types so it can be
// tested on its own: canvas scaling from a reference resolution, safe-area insets and anchored
// rectangles with pivots.
#include <glm/vec2.hpp>

#include "gui/Geometry.h"

namespace gui {

enum class ScaleMode {
  ConstantPixelSize,   // one canvas unit = one window pixel × scaleFactor
  MatchWidthOrHeight,  // log-blend between matching the width (0) and the height (1)
  Expand,              // the whole reference rectangle always fits the window
};

struct CanvasScaling {
  ScaleMode mode = ScaleMode::Expand;
  glm::vec2 referenceResolution{1920.f, 1080.f};
  float match = 0.5f;       // MatchWidthOrHeight only
  float scaleFactor = 1.f;  // ConstantPixelSize only
};

// Window pixels per canvas unit for a window of the given size.
float CanvasScaleFactor(const CanvasScaling& scaling, glm::vec2 windowSize);

// Margins in window pixels that the safe area keeps free of controls (notch, rounded corners).
struct SafeAreaInsets {
  float left = 0.f, top = 0.f, right = 0.f, bottom = 0.f;
};

// The anchoring of a rectangle inside its parent. Anchors and pivot are fractions of the parent
// (0,0 = top-left, 1,1 = bottom-right). anchoredPosition is the pivot's offset from the anchor
// reference point, in canvas units, y down. sizeDelta is the size beyond the anchors' span.
struct Anchoring {
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 anchoredPosition{0.f, 0.f};
  glm::vec2 sizeDelta{100.f, 100.f};
};

// The rectangle in the parent's local space (the parent's rect from 0,0 to parentSize).
RectF ResolveAnchoredRect(glm::vec2 parentSize, const Anchoring& anchoring);

// Anchoring that makes a child fill the parent's rect minus the insets (scaled to canvas units).
Anchoring SafeAreaAnchoring(glm::vec2 windowSize, const SafeAreaInsets& insets);

}  // namespace gui
