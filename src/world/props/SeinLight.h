#pragma once
// SeinLight: the blinking signal lamps of a convoy vehicle, and on an escorting police car its two
// light-bar strobes, which alternate with the blink. It sits on the vehicle's signal-lamp holder;
// its first two children are the lit signal lamps, its parent carries the AI driver. The lamps
// blink only while the AI drives the vehicle (CarAIControl::IsEscort): seinMaxTime lit, as long
// dark, and a vehicle whose driver stops keeps its lamps as they were in the last frame.
#include <array>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace escort {
class CarAIControl;
}  // namespace escort

namespace world {

class SeinLight : public engine::Behaviour {
 public:
  float seinMaxTime = 2.f;  // s, the lit and the dark half of a blink
  bool useStrobo = false;
  std::array<engine::Ref<engine::GameObject>, 2> stroboObjs;  // strobe 0 follows the lamps, 1 the opposite

  // Both signal lamps shown = l; with useStrobo strobe 0 shown = l and strobe 1 shown = not l.
  void LightOnOff(bool l);
  float CurrentSeinTime() const { return m_currSeinTime; }  // s into the blink cycle

  void Start() override;
  void Update() override;

 private:
  float m_currSeinTime = 0.f;  // s
  std::array<engine::Ref<engine::GameObject>, 2> m_seinObjs;
  engine::Ref<escort::CarAIControl> m_carAIControl;
};

}  // namespace world
