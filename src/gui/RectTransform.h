#pragma once
// The anchored rectangle of a UI object inside its parent's rectangle. The anchored position is
// the object's Transform local position (x, y) in canvas units, y down, so tweens that move,
// scale or rotate the Transform move, scale and rotate the UI object too; rotation is the local
// z angle (positive turns counter-clockwise on screen, as a needle's negative angle turns it
// clockwise).
#include <glm/vec2.hpp>

#include "engine/Component.h"
#include "gui/CanvasMath.h"
#include "gui/Geometry.h"

namespace gui {

class RectTransform : public engine::Component {
 public:
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 sizeDelta{100.f, 100.f};

  glm::vec2 AnchoredPosition() const;
  void SetAnchoredPosition(glm::vec2 p);
  Anchoring GetAnchoring() const;
  void SetAnchoring(const Anchoring& a);

  // Fills the parent minus margins (canvas units: left, top, right, bottom).
  void Stretch(float left = 0.f, float top = 0.f, float right = 0.f, float bottom = 0.f);
  // Anchors and pivot at one point of the parent (0,0 top-left .. 1,1 bottom-right), at an offset.
  void Place(glm::vec2 anchor, glm::vec2 offset, glm::vec2 size);

  // From the last layout: the rect in the object's own space (origin at the pivot) and the map
  // from that space to window pixels.
  const RectF& Rect() const { return m_rect; }
  const Affine2& LocalToScreen() const { return m_localToScreen; }
  RectF ScreenBounds() const;  // axis-aligned bounds in window pixels
  glm::vec2 ScreenCenter() const;
  bool ContainsScreenPoint(glm::vec2 p) const;
  glm::vec2 ScreenToLocal(glm::vec2 p) const;

 private:
  friend class GuiSystem;
  RectF m_rect;
  Affine2 m_localToScreen;
};

}  // namespace gui
