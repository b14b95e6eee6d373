// The five-view vehicle camera: the rig's maths, and the component's button and keys.
#include <cmath>

#include <gtest/gtest.h>

#include "DrivingRig.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "input/Input.h"
#include "vehicle/VehicleCamera.h"
#include "vehicle/VehicleCameraRig.h"

namespace vehicle {
namespace {

RigTarget CarAt(glm::vec3 p, float headingDegrees = 0.f) {
  RigTarget t;
  t.car = {p, glm::angleAxis(glm::radians(headingDegrees), glm::vec3(0, 1, 0))};
  t.driver = {p + glm::vec3(-0.4f, 1.2f, 0.f), t.car.rotation};
  t.hood = {p + glm::vec3(0.f, 1.2f, 1.2f), t.car.rotation};
  return t;
}

TEST(VehicleCameraRig, FiveStepsComeBackToTheFirstView) {
  VehicleCameraRig rig;
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i) {
    rig.NextView();
    seen.push_back(rig.View());
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 0}));
  rig.SetView(-1);
  EXPECT_EQ(rig.View(), 4);
}

TEST(VehicleCameraRig, ChaseSitsBehindAndAboveLookingAtTheCar) {
  VehicleCameraRig rig;
  const RigTarget t = CarAt({10.f, 0.f, 5.f}, 90.f);  // facing +x
  const CameraPose p = rig.Step(t, {}, 1.f / 60.f);
  const CameraRigSettings& s = rig.Settings();
  EXPECT_NEAR(p.position.x, 10.f - s.chaseDistance, 1e-3f);
  EXPECT_NEAR(p.position.y, s.chaseHeight, 1e-3f);
  const glm::vec3 look = p.rotation * glm::vec3(0, 0, 1);
  EXPECT_GT(look.x, 0.9f);
  EXPECT_LT(look.y, 0.f);  // slightly down at the car
}

TEST(VehicleCameraRig, ChaseFollowsWithDampingAndSwingsBehindATurn) {
  VehicleCameraRig rig;
  rig.Step(CarAt({0, 0, 0}), {}, 1.f / 60.f);
  // The car jumps 10 m ahead: the camera does not jump with it ...
  const CameraPose p1 = rig.Step(CarAt({0, 0, 10}), {}, 1.f / 60.f);
  EXPECT_LT(p1.position.z, 10.f - rig.Settings().chaseDistance - 5.f);
  // ... but catches up within a second or two.
  CameraPose p = p1;
  for (int i = 0; i < 120; ++i) p = rig.Step(CarAt({0, 0, 10}), {}, 1.f / 60.f);
  EXPECT_NEAR(p.position.z, 10.f - rig.Settings().chaseDistance, 0.05f);
  // Turned round, it swings behind the new heading.
  for (int i = 0; i < 240; ++i) p = rig.Step(CarAt({0, 0, 10}, 180.f), {}, 1.f / 60.f);
  EXPECT_NEAR(p.position.z, 10.f + rig.Settings().chaseDistance, 0.1f);
}

TEST(VehicleCameraRig, DriverAndHoodViewsRideOnTheirPoints) {
  VehicleCameraRig rig;
  const RigTarget t = CarAt({3, 0, 4}, 30.f);
  rig.SetView(static_cast<int>(CameraView::Driver));
  CameraPose p = rig.Step(t, {}, 1.f / 60.f);
  EXPECT_EQ(p.position, t.driver.position);
  EXPECT_NEAR(std::fabs(glm::dot(p.rotation, t.driver.rotation)), 1.f, 1e-6f);
  rig.SetView(static_cast<int>(CameraView::Hood));
  p = rig.Step(t, {}, 1.f / 60.f);
  EXPECT_EQ(p.position, t.hood.position);
  const glm::vec3 look = p.rotation * glm::vec3(0, 0, 1);
  EXPECT_GT(glm::dot(look, t.car.rotation * glm::vec3(0, 0, 1)), 0.99f);
}

TEST(VehicleCameraRig, OrbitDistanceClampsToItsLimits) {
  VehicleCameraRig rig;
  rig.SetView(static_cast<int>(CameraView::Orbit));
  const CameraRigSettings& s = rig.Settings();
  OrbitInput in;
  in.distanceInput = 50.f;  // a pinch that goes on (the input is never cleared by the pinch)
  for (int i = 0; i < 600; ++i) rig.Step(CarAt({0, 0, 0}), in, 1.f / 60.f);
  EXPECT_FLOAT_EQ(rig.OrbitDistance(), s.orbitMaxDistance);
  const CameraPose far = rig.Pose();
  EXPECT_NEAR(glm::length(far.position - glm::vec3(0, s.lookHeight, 0)), s.orbitMaxDistance, 0.05f);
  in.distanceInput = -50.f;
  for (int i = 0; i < 600; ++i) rig.Step(CarAt({0, 0, 0}), in, 1.f / 60.f);
  EXPECT_FLOAT_EQ(rig.OrbitDistance(), s.orbitMinDistance);
}

TEST(VehicleCameraRig, OrbitDragsCirclesWhenIdleAndKeepsItsPitchLimits) {
  VehicleCameraRig rig;
  rig.SetView(static_cast<int>(CameraView::Orbit));
  const CameraRigSettings& s = rig.Settings();
  rig.Step(CarAt({0, 0, 0}), {}, 1.f / 60.f);
  const float start = rig.OrbitYaw();
  OrbitInput drag;
  drag.dragging = true;
  drag.drag = 10.f;
  rig.Step(CarAt({0, 0, 0}), drag, 1.f / 60.f);
  EXPECT_NEAR(rig.OrbitYaw() - start, 10.f * s.orbitHorizontalSpeed, 1e-3f);
  drag.drag = 0.f;
  drag.pitchDrag = -1000.f;  // drag far upwards
  rig.Step(CarAt({0, 0, 0}), drag, 1.f / 60.f);
  EXPECT_FLOAT_EQ(rig.OrbitPitch(), s.orbitMaxPitch);
  const float held = rig.OrbitYaw();
  rig.Step(CarAt({0, 0, 0}), OrbitInput{}, 1.f / 60.f);  // let go
  EXPECT_FLOAT_EQ(rig.OrbitPitch(), s.orbitStartPitch);
  EXPECT_NEAR(rig.OrbitYaw() - held, s.speedPad * s.orbitHorizontalSpeed, 1e-3f);
  OrbitInput still;
  still.useTouchpad = false;
  const float before = rig.OrbitYaw();
  rig.Step(CarAt({0, 0, 0}), still, 1.f / 60.f);
  EXPECT_FLOAT_EQ(rig.OrbitYaw(), before) << "without the touch pad option it does not circle";
}

TEST(VehicleCameraRig, OutsideViewsStayOutOfTheGroundAndWalls) {
  // The ground is y = 0 and a wall stands 3 m behind the car.
  const CameraProbe probe = [](glm::vec3 from, glm::vec3 to, float radius) {
    float free = 1.f;
    const glm::vec3 d = to - from;
    if (d.y < 0.f) free = std::min(free, (from.y - radius) / -d.y);
    if (d.z < 0.f) free = std::min(free, (from.z - (-3.f) - radius) / -d.z);
    return std::clamp(free, 0.f, 1.f);
  };
  for (int view : {0, 2, 4}) {
    VehicleCameraRig rig;
    rig.Settings().orbitMinPitch = -40.f;
    rig.SetView(view);
    OrbitInput in;
    in.dragging = true;
    in.pitchDrag = 200.f;  // orbit: drag the camera down towards the ground
    for (int i = 0; i < 120; ++i) {
      in.drag = view == 4 ? 3.f : 0.f;
      const CameraPose p = rig.Step(CarAt({0, 0, 0}), in, 1.f / 60.f, probe);
      ASSERT_GE(p.position.y, rig.Settings().probeRadius - 1e-3f) << "view " << view << " step " << i;
      ASSERT_GE(p.position.z, -3.f + rig.Settings().probeRadius - 1e-3f) << "view " << view << " step " << i;
    }
  }
}

// The component: the on-screen "Camera" button and the hot keys.
struct CameraScene {
  testing::DrivingRig rig{*BuiltInTuning("MZ6")};
  VehicleCamera* camera = nullptr;
  int changes = 0;

  CameraScene() {
    input::Input::Reset();
    engine::GameObject& go = rig.world.CreateObject("Main Camera");
    go.AddComponent<engine::Camera>();
    camera = &go.AddComponent<VehicleCamera>();
    camera->Follow(&rig.car->GetGameObject());
    camera->onViewChanged = [this] { ++changes; };
    Frame();
  }
  void Frame() {
    input::Input::BeginFrame(1.f / 60.f);
    rig.world.Frame(1.f / 60.f);
  }
  void Press(std::string_view button) {
    input::Input::SetButtonFromScript(button, true);
    Frame();
    input::Input::SetButtonFromScript(button, false);
    Frame();
  }
};

TEST(VehicleCamera, FivePressesOfCameraReturnToTheFirstView) {
  CameraScene s;
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i) {
    s.Press("Camera");
    seen.push_back(s.camera->ViewIndex());
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 0}));
  EXPECT_EQ(s.changes, 5);
}

TEST(VehicleCamera, NoStepWhileDisabled) {
  CameraScene s;
  s.camera->SetEnabled(false);
  s.Press("Camera");
  EXPECT_EQ(s.camera->ViewIndex(), 0);
  EXPECT_EQ(s.changes, 0);
}

TEST(VehicleCamera, DriverViewSitsOnTheCarsDriverPoint) {
  CameraScene s;
  s.Press("Camera");
  ASSERT_TRUE(s.camera->IsDriverView());
  s.Frame();
  // Where the driver's point is drawn: the car is drawn between its last two physics steps.
  const glm::vec3 eye = engine::Physics::DrawnPose(*s.rig.car->DriverView()).position;
  EXPECT_LT(glm::length(s.camera->GetTransform().Position() - eye), 1e-4f);
}

}  // namespace
}  // namespace vehicle
