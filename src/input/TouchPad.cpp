/*
 * Turns one finger's pointer events into axis and button input, either as movement per drag or as
 * a held stick position. Each control adopts the first finger pressed on it and ignores others
 * until that finger lifts or the control is disabled. The pad adds scaled movement through
 * Input::AddAxisDelta, whereas the stick keeps its position in m_value, writes it under its own
 * m_source and writes zero on release.
 */
#include "input/TouchPad.h"

#include <cmath>

#include "engine/GameObject.h"
#include "gui/RectTransform.h"

namespace input {

namespace {
// Window pixels per canvas unit at the object.
float ScaleAt(const engine::GameObject& go) {
  // The square root of the determinant is the mean scale, whatever the rotation: a = d = 2 with b
  // = c = 0 gives 2. Falling back to 1 keeps OnDrag from dividing by zero.
  const auto* rt = go.GetComponent<gui::RectTransform>();
  if (!rt) return 1.f;
  const gui::Affine2& m = rt->LocalToScreen();
  const float s = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
  return s > 0.f ? s : 1.f;
}
}  // namespace

void TouchPad::OnPointerDown(const gui::PointerEventData& e) {
  if (m_finger || !IsActiveAndEnabled()) return;
  m_finger = e.fingerId;
  if (!buttonName.empty()) Input::SetButtonSource(buttonName, m_source, true);
}

void TouchPad::OnDrag(const gui::PointerEventData& e) {
  if (!m_finger || *m_finger != e.fingerId) return;
  const glm::vec2 d = e.delta / ScaleAt(GetGameObject()) * sensitivity;
  if (!axisX.empty()) Input::AddAxisDelta(axisX, d.x);
  if (!axisY.empty()) Input::AddAxisDelta(axisY, -d.y);  // up is positive
}

void TouchPad::OnPointerUp(const gui::PointerEventData& e) {
  if (!m_finger || *m_finger != e.fingerId) return;
  m_finger.reset();
  if (!buttonName.empty()) Input::SetButtonSource(buttonName, m_source, false);
}

void TouchPad::OnDisable() {
  // A finger left here would make OnPointerDown refuse new presses after re-enabling.
  m_finger.reset();
  Input::ReleaseSource(m_source);
}

void Joystick::MoveTo(glm::vec2 screen) {
  const auto* rt = GetGameObject().GetComponent<gui::RectTransform>();
  if (!rt || radius <= 0.f) return;
  glm::vec2 offset = rt->ScreenToLocal(screen) - rt->Rect().Center();
  const float len = std::sqrt(offset.x * offset.x + offset.y * offset.y);
  // Pulls a far finger back to the rim, keeping its direction: with radius 100, (300, 400) becomes
  // (60, 80), so m_value is (0.6, -0.8).
  if (len > radius) offset *= radius / len;
  m_value = {offset.x / radius, -offset.y / radius};
  if (engine::GameObject* k = knob.Get()) {
    if (auto* krt = k->GetComponent<gui::RectTransform>()) krt->SetAnchoredPosition(offset);
  }
  Apply();
}

void Joystick::Apply() {
  if (!axisX.empty()) Input::SetAxisSource(axisX, m_source, m_value.x);
  if (!axisY.empty()) Input::SetAxisSource(axisY, m_source, m_value.y);
}

void Joystick::OnPointerDown(const gui::PointerEventData& e) {
  if (m_finger || !IsActiveAndEnabled()) return;
  m_finger = e.fingerId;
  MoveTo(e.position);
}

void Joystick::OnDrag(const gui::PointerEventData& e) {
  if (m_finger && *m_finger == e.fingerId) MoveTo(e.position);
}

void Joystick::OnPointerUp(const gui::PointerEventData& e) {
  if (!m_finger || *m_finger != e.fingerId) return;
  m_finger.reset();
  m_value = {0.f, 0.f};
  if (engine::GameObject* k = knob.Get()) {
    if (auto* krt = k->GetComponent<gui::RectTransform>()) krt->SetAnchoredPosition({0.f, 0.f});
  }
  Apply();
}

void Joystick::OnDisable() {
  m_finger.reset();
  m_value = {0.f, 0.f};
  Input::ReleaseSource(m_source);
}

}  // namespace input
