/*
 * Connects the camera rig to the scene. Follow loads the car's view distances into the rig, Update
 * turns button and key presses into a view change, and LateUpdate gives the rig the car's drawn
 * poses, the orbit input and a collision probe, then puts the resulting pose on this object. The
 * rig keeps all camera state between frames.
 */
#include "vehicle/VehicleCamera.h"

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "input/Input.h"
#include "vehicle/VehicleController.h"

namespace vehicle {

void VehicleCamera::Follow(engine::GameObject* car) {
  // Null clears the target, after which LateUpdate leaves the camera where it last stood.
  m_target = car ? engine::Ref<engine::GameObject>(*car) : nullptr;
  if (!car) return;
  if (const VehicleController* c = car->GetComponent<VehicleController>(); c && c->IsSetUp()) {
    const ViewTuning& v = c->Tuning().view;
    CameraRigSettings& s = m_rig.Settings();
    s.chaseDistance = v.chaseDistance;
    s.chaseHeight = v.chaseHeight;
    s.farDistance = v.farDistance;
    s.farHeight = v.farHeight;
    s.orbitMinDistance = v.orbitMinDistance;
    s.orbitMaxDistance = v.orbitMaxDistance;
    s.orbitDistance = v.orbitDistance;
    // Rebuilding the rig clamps the start distance to the new limits, returns to view 0 and makes
    // the next step jump into place.
    m_rig = VehicleCameraRig(s);
  }
}

engine::GameObject* VehicleCamera::Target() const { return m_target.Get(); }

void VehicleCamera::Update() {
  int chosen = -1;
  // The button wins over the hot keys, as the loop runs only while nothing is chosen; from view 4
  // it gives (4 + 1) % 5 = 0.
  if (input::Input::GetButtonDown(changeButton)) chosen = (m_rig.View() + 1) % kCameraViewCount;
  for (int i = 0; i < kCameraViewCount && chosen < 0; ++i)
    if (!viewKeys[std::size_t(i)].empty() && input::Input::GetKeyDown(viewKeys[std::size_t(i)])) chosen = i;
  if (chosen < 0) return;
  m_rig.SetView(chosen);
  if (onViewChanged) onViewChanged();
}

void VehicleCamera::LateUpdate() {
  engine::GameObject* car = m_target.Get();
  if (!car) return;
  // Where the car is drawn this frame, between its last two physics steps: following the last
  // step's pose instead would make the car judder on screen whenever frames and steps drift.
  auto drawn = [](const engine::Transform& t) {
    const physics::Pose p = engine::Physics::DrawnPose(t);
    return CameraPose{p.position, p.rotation};
  };
  RigTarget target;
  target.car = drawn(car->GetTransform());
  // A car without its own view points is seen from its origin.
  target.driver = target.car;
  target.hood = target.car;
  const VehicleController* controller = car->GetComponent<VehicleController>();
  if (controller) {
    if (const engine::Transform* d = controller->DriverView()) target.driver = drawn(*d);
    if (const engine::Transform* h = controller->HoodView()) target.hood = drawn(*h);
  }

  OrbitInput orbit;
  orbit.dragging = !touchPadButton.empty() && input::Input::GetButton(touchPadButton);
  orbit.drag = input::Input::GetAxis(touchPadAxisX);
  orbit.pitchDrag = input::Input::GetAxis(touchPadAxisY);
  if (orbit.drag != 0.f || orbit.pitchDrag != 0.f) orbit.dragging = true;  // a mouse drag or the keys
  orbit.useTouchpad = useTouchpad;
  orbit.distanceInput = offDistance;

  // The cast starts close above the car's origin, so without this exclusion the car could block
  // its own camera.
  const engine::Rigidbody* own = controller ? controller->Body() : nullptr;
  const CameraProbe probe = [own](glm::vec3 from, glm::vec3 to, float radius) {
    const glm::vec3 d = to - from;
    const float length = glm::length(d);
    if (length < 1e-4f) return 1.f;
    engine::RaycastHit hit;
    if (!engine::Physics::SphereCast(from, radius, d, hit, length, engine::kDefaultRaycastLayers, own)) return 1.f;
    // Stops 5 cm short of the hit: one at 2.05 m on a 4 m path gives 0.5.
    return std::max(0.f, hit.distance - 0.05f) / length;
  };
  const CameraPose pose = m_rig.Step(target, orbit, engine::Time::DeltaTime(), probe);
  GetTransform().SetPositionAndRotation(pose.position, pose.rotation);
}

}  // namespace vehicle
