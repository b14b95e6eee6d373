#pragma once
// ICarCockpit: what the drive's HUD reads from and asks of the player car's equipment: the lamp
// level its light button shows, the place of the in-car dashboard for the driver's-seat view and
// the mirrors of each camera view. VehicleVisualEffects implements it; the HUD asks the one on
// its target car, and a HUD without a car (or a car without equipment) skips these.
namespace engine {
class Transform;
}

namespace world {

class ICarCockpit {
 public:
  virtual ~ICarCockpit() = default;
  // Head lamps: 0 off, 1 low, 2 high.
  virtual int LampIndex() const = 0;
  // Where the gauges go in the driver's-seat view (null: the car has no dashboard canvas).
  virtual engine::Transform* DashboardCarTransform() const = 0;
  // Shows the mirrors that the camera view `cameraIndex` (0..4) has.
  virtual void ShowHideMirror(int cameraIndex) = 0;
};

}  // namespace world
