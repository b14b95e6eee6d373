#pragma once
// The on-screen steering wheel: a finger on it turns it round its centre (it may turn several
// times round up to its maximum angle either way); let go, a spring brings it back to the
// centre. Its steering value, written to an axis ("Horizontal"), is the turning angle divided by
// the maximum angle; turning clockwise steers right. The wheel's picture turns with it.
#include <string>

#include "engine/Component.h"
#include "gui/PointerHandler.h"
#include "input/Input.h"

namespace input {

class SteeringWheel : public engine::Behaviour, public gui::PointerHandler {
 public:
  std::string axisName = "Horizontal";
  float returnSpeed = 720.f;  // degrees per second back towards the centre once released

  // From the "Sensitivity" setting (0..100): 360 + 1080 * (1 - sensitivity / 100) degrees.
  static float MaximumAngleForSensitivity(float sensitivity);
  void SetMaximumAngle(float degrees);
  float MaximumAngle() const { return m_maxAngle; }
  float Angle() const { return m_angle; }  // degrees, clockwise positive
  float Value() const { return m_maxAngle > 0.f ? m_angle / m_maxAngle : 0.f; }
  bool IsHeld() const { return m_finger.has_value(); }

  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnPointerDown(const gui::PointerEventData& e) override;
  void OnDrag(const gui::PointerEventData& e) override;
  void OnPointerUp(const gui::PointerEventData& e) override;

  // Advances the spring by dt seconds (Update does this with the frame's real time).
  void Step(float dt);

 private:
  float AngleOf(glm::vec2 screen) const;
  void Apply();

  SourceId m_source = Input::NewSourceId();
  float m_maxAngle = 360.f;  // degrees
  float m_angle = 0.f;       // degrees
  float m_lastFingerAngle = 0.f;
  std::optional<std::int64_t> m_finger;
};

}  // namespace input
