#pragma once
// ICarTarget: a part of the drive that follows the player's car, in a layer above the drive's
// manager (the HUD's gauges, the minimap's marker). GameManager hands the chosen car to each of
// its `carTargets` that implements this; the vehicle camera, below it, it points directly.
namespace engine {
class GameObject;
}

namespace drive {

class ICarTarget {
 public:
  virtual ~ICarTarget() = default;
  virtual void SetTarget(engine::GameObject& car) = 0;
};

}  // namespace drive
