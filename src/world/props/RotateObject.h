#pragma once
// RotateObject: a decoration that spins for ever about its up axis (isRight) or its down axis, and
// with isUpDown also bobs its local height to yValue and back. The tweens start whenever it is
// enabled and are cancelled when it is disabled, so switching it off and on never adds a second
// spin on top of the first.
#include "engine/Component.h"
#include "engine/Tween.h"

namespace world {

class RotateObject : public engine::Behaviour {
 public:
  bool isRight = false;
  float rotateDegree = 90.f;  // degrees per cycle
  float rotateTime = 5.f;     // s per cycle
  bool isUpDown = false;
  float yValue = 0.5f;  // local height the bob moves to
  float yTime = 5.f;    // s per half cycle

  engine::TweenId SpinTween() const { return m_spin; }
  engine::TweenId BobTween() const { return m_bob; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::TweenId m_spin;
  engine::TweenId m_bob;
};

}  // namespace world
