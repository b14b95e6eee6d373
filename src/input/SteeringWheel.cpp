#include "input/SteeringWheel.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "gui/RectTransform.h"

namespace input {

float SteeringWheel::MaximumAngleForSensitivity(float sensitivity) {
  if (!std::isfinite(sensitivity)) sensitivity = 100.f;
  sensitivity = std::clamp(sensitivity, 0.f, 100.f);
  return 360.f + 1080.f * (1.f - sensitivity / 100.f);
}

void SteeringWheel::SetMaximumAngle(float degrees) {
  if (!std::isfinite(degrees) || degrees <= 0.f) return;
  m_maxAngle = degrees;
  m_angle = std::clamp(m_angle, -m_maxAngle, m_maxAngle);
  Apply();
}

float SteeringWheel::AngleOf(glm::vec2 screen) const {
  const auto* rt = GetGameObject().GetComponent<gui::RectTransform>();
  // The wheel turns about its pivot (put the pivot at the picture's centre).
  const glm::vec2 c = rt ? rt->LocalToScreen().Apply({0.f, 0.f}) : glm::vec2(0.f);
  // Screen y points down, so atan2 grows clockwise.
  return std::atan2(screen.y - c.y, screen.x - c.x) * 57.29578f;
}

void SteeringWheel::OnPointerDown(const gui::PointerEventData& e) {
  if (m_finger || !IsActiveAndEnabled()) return;
  m_finger = e.fingerId;
  m_lastFingerAngle = AngleOf(e.position);
}

void SteeringWheel::OnDrag(const gui::PointerEventData& e) {
  if (!m_finger || *m_finger != e.fingerId) return;
  const float a = AngleOf(e.position);
  float d = a - m_lastFingerAngle;
  // The shorter way round: a finger crossing the far side does not spin the wheel.
  while (d > 180.f) d -= 360.f;
  while (d < -180.f) d += 360.f;
  m_lastFingerAngle = a;
  m_angle = std::clamp(m_angle + d, -m_maxAngle, m_maxAngle);
  Apply();
}

void SteeringWheel::OnPointerUp(const gui::PointerEventData& e) {
  if (m_finger && *m_finger == e.fingerId) m_finger.reset();
}

void SteeringWheel::Step(float dt) {
  if (!m_finger && m_angle != 0.f && dt > 0.f) {
    const float step = returnSpeed * dt;
    m_angle = std::fabs(m_angle) <= step ? 0.f : m_angle - std::copysign(step, m_angle);
  }
  Apply();
}

void SteeringWheel::Update() { Step(engine::Time::UnscaledDeltaTime()); }

void SteeringWheel::Apply() {
  Input::SetAxisSource(axisName, m_source, Value());
  if (IsActiveAndEnabled()) {
    // The picture turns with the wheel (a negative z angle turns clockwise on screen).
    GetGameObject().GetTransform().SetLocalEulerAngles({0.f, 0.f, -std::fmod(m_angle, 360.f)});
  }
}

void SteeringWheel::OnDisable() {
  m_finger.reset();
  m_angle = 0.f;
  Input::ReleaseSource(m_source);
}

void SteeringWheel::OnDestroy() { Input::ReleaseSource(m_source); }

}  // namespace input
