#pragma once
// VehicleCamera: the five-view camera of the player's car, on the object that carries the
// engine Camera. The on-screen button "Camera" (or its key) steps to the next view and wraps
// after the fifth; each view also has its own hot key ("1" .. "5"). The step is made only while
// the component is enabled, and onViewChanged (the HUD's ActiveUIButton("camera", true)) runs
// right after it. In the orbit view a touch pad (or the mouse) drags the camera round the car,
// it circles slowly when idle, and offDistance (written by the pinch zoom) moves it in and out
// within its limits. Views and distances come from the car's tuning (see Follow).
#include <array>
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "vehicle/VehicleCameraRig.h"

namespace engine {
class GameObject;
}

namespace vehicle {

class VehicleController;

class VehicleCamera final : public engine::Behaviour {
 public:
  // Controls.
  std::string changeButton = "Camera";
  std::array<std::string, kCameraViewCount> viewKeys{"1", "2", "3", "4", "5"};
  std::string touchPadAxisX = "Touch X";
  std::string touchPadAxisY = "Touch Y";
  std::string touchPadButton = "OrbitPad";  // held while a finger is on the orbit pad
  bool useTouchpad = true;
  float offDistance = 0.f;  // orbit distance input (the pinch zoom writes it)

  // Runs after every view change made by the button or a hot key.
  std::function<void()> onViewChanged;

  // Follows a car: its vehicle controller gives the view points and distances.
  void Follow(engine::GameObject* car);
  engine::GameObject* Target() const;

  int ViewIndex() const { return m_rig.View(); }
  bool IsOrbitView() const { return m_rig.View() == static_cast<int>(CameraView::Orbit); }
  // The driver's-seat view: the camera sits on the car's driver view point.
  bool IsDriverView() const { return m_rig.View() == static_cast<int>(CameraView::Driver); }
  void SetView(int view) { m_rig.SetView(view); }
  void NextView() { m_rig.NextView(); }
  float OrbitDistance() const { return m_rig.OrbitDistance(); }
  VehicleCameraRig& Rig() { return m_rig; }

  void Update() override;
  void LateUpdate() override;

 private:
  engine::Ref<engine::GameObject> m_target;
  VehicleCameraRig m_rig;
};

}  // namespace vehicle
