#pragma once
// BrakeLight: the brake lamps of an AI car. It sits on a child of the car; its first two children
// are the lamps. While the car's driver drives, the lamps show whether the driver reports its
// target stopping or slowing (CarAIControl::IsTargetStopping / IsTargetSlowing).
#include <array>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace engine {
class GameObject;
}

namespace escort {

class CarAIControl;

class BrakeLight final : public engine::Component {
 public:
  // Switches both lamps.
  void BrakeOnOff(bool on);
  bool IsOn() const { return m_on; }

  void Awake() override;
  void Update() override;

 private:
  engine::Ref<CarAIControl> m_carAIControl;
  std::array<engine::Ref<engine::GameObject>, 2> m_brakeObjs;
  bool m_on = false;
};

}  // namespace escort
