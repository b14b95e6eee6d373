#pragma once
// What a UI component implements to receive fingers (the mouse is finger
// platform::kMouseFingerId). The GUI system sends a press to the topmost raycast target under
// the finger, bubbling up to the nearest object with a handler; that handler then gets the
// finger's drags and its release, wherever the finger goes.
#include <cstdint>

#include <glm/vec2.hpp>

namespace gui {

struct PointerEventData {
  std::int64_t fingerId = 0;
  glm::vec2 position{0.f, 0.f};       // window pixels
  glm::vec2 pressPosition{0.f, 0.f};  // where the finger went down
  glm::vec2 delta{0.f, 0.f};          // window pixels since the last event of this finger
  bool releasedInside = false;        // OnPointerUp: lifted over the pressed object
  bool cancelled = false;             // OnPointerUp: the press was taken away (focus lost)
};

class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void OnPointerDown(const PointerEventData& /*e*/) {}
  virtual void OnDrag(const PointerEventData& /*e*/) {}
  virtual void OnPointerUp(const PointerEventData& /*e*/) {}
  // Mouse wheel over the object, notches (positive away from the user). True when used.
  virtual bool OnScroll(float /*notches*/) { return false; }
};

}  // namespace gui
