#pragma once
// The root of a UI tree drawn over the 3D view, plus the small components that shape what is
// beneath it: CanvasGroup (fades and blocks a subtree), RectMask (clips its descendants to its
// rectangle) and SafeArea (keeps its children clear of notches and rounded corners).
#include <functional>
#include <optional>
#include <vector>

#include "engine/Component.h"
#include "gui/CanvasMath.h"

namespace gui {

// Canvases with a higher sortingOrder draw later (on top); equal orders draw in creation order.
class Canvas : public engine::Behaviour {
 public:
  CanvasScaling scaling;
  int sortingOrder = 0;

  // A projected canvas is laid out in a rectangle of projectedSize canvas units and every
  // vertex is then mapped to the window by projection (for a dashboard placed inside the car:
  // canvas point -> a point on a 3D plane -> the camera). A vertex the projection cannot place
  // (behind the camera) hides the whole canvas for that frame. Projected canvases take no
  // fingers and do not clip.
  std::function<std::optional<glm::vec2>(glm::vec2 canvasPoint)> projection;
  glm::vec2 projectedSize{1000.f, 500.f};

  void OnEnable() override;
  void OnDisable() override;
  // Every enabled canvas, in enable order (the GUI system picks the roots among them).
  static const std::vector<Canvas*>& Enabled();

  float ScaleFactor() const { return m_scaleFactor; }  // from the last layout

 private:
  friend class GuiSystem;
  float m_scaleFactor = 1.f;
};

class CanvasGroup : public engine::Component {
 public:
  float alpha = 1.f;
  bool interactable = true;    // false: buttons and controls beneath ignore fingers
  bool blocksRaycasts = true;  // false: fingers pass through the subtree
};

class RectMask : public engine::Component {};

class SafeArea : public engine::Component {};

}  // namespace gui
