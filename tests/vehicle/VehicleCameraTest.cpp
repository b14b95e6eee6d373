// The five-view vehicle camera: the rig's maths, the component's button and keys, and the chase
// view of a car at speed as the renderer receives it.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

#include "DrivingRig.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "input/Input.h"
#include "render/Frustum.h"
#include "render/Primitives.h"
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

// The chase view of a car driving straight at 80 km/h with 60 Hz frames and 50 Hz physics steps,
// read from what reaches the render device: the car's drawn position, the screen camera's
// position, and the car's centre on a 1280 x 720 screen, frame after frame.
class FrameCapture final : public render::RenderDevice {
 public:
  const render::Mesh* carMesh = nullptr;
  std::vector<glm::vec3> car, eye;
  std::vector<glm::vec2> onScreen;  // pixels

  void Render(const render::RenderFrame& frame) override {
    const render::CameraView* screen = nullptr;
    for (const auto& c : frame.cameras)
      if (!c.target) screen = &c;
    for (const auto& item : frame.items) {
      if (item.mesh != carMesh || !screen) continue;
      const glm::vec3 p(item.world[3]);
      car.push_back(p);
      eye.push_back(glm::vec3(glm::inverse(screen->view)[3]));
      const glm::mat4 proj = render::ProjectionMatrix(false, screen->fieldOfView, screen->orthographicSize,
                                                      1280.f / 720.f, screen->nearClip, screen->farClip);
      const glm::vec4 clip = proj * screen->view * glm::vec4(p, 1.f);
      onScreen.push_back({(clip.x / clip.w * 0.5f + 0.5f) * 1280.f, (0.5f - clip.y / clip.w * 0.5f) * 720.f});
    }
  }
  const render::RenderStats& Stats() const override { return m_stats; }
  void OnContextLost() override {}
  std::string Name() const override { return "capture"; }

 private:
  render::RenderStats m_stats;
};

struct ChaseFigures {
  float carStepMin = 1e9f, carStepMax = 0.f;  // m the drawn car moves from one frame to the next
  float eyeStepMin = 1e9f, eyeStepMax = 0.f;  // m the camera moves
  float screenSpread = 0.f;                   // px the car's centre wanders on screen
};

ChaseFigures DriveAt80(bool interpolate) {
  constexpr float kSpeed = 80.f / 3.6f;  // m/s
  input::Input::Reset();
  engine::World world;
  engine::PhysicsSystem physics(world);
  auto owned = std::make_unique<FrameCapture>();
  FrameCapture& capture = *owned;
  engine::RenderSystem renderer(world, std::move(owned));
  world.AddSystem(&renderer);
  const render::MeshPtr box = render::primitives::Cube();
  capture.carMesh = box.get();

  engine::GameObject& car = world.CreateObject("Car");
  car.GetTransform().SetPosition({0.f, 0.5f, 0.f});
  car.AddComponent<engine::MeshFilter>().SetSharedMesh(box);
  car.AddComponent<engine::MeshRenderer>().SetSharedMaterials({std::make_shared<render::Material>("Standard")});
  car.AddComponent<engine::SphereCollider>().SetRadius(0.5f);
  engine::Rigidbody& body = car.AddComponent<engine::Rigidbody>();
  body.SetUseGravity(false);
  body.SetInterpolates(interpolate);
  engine::GameObject& cam = world.CreateObject("Main Camera");
  cam.SetTag("MainCamera");
  cam.AddComponent<engine::Camera>();
  cam.AddComponent<VehicleCamera>().Follow(&car);
  world.Frame(0.f);
  body.SetVelocity({0.f, 0.f, kSpeed});

  // Two seconds for the damped chase to settle behind the car, then one second measured.
  for (int i = 0; i < 180; ++i) {
    input::Input::BeginFrame(1.f / 60.f);
    world.Frame(1.f / 60.f);
  }
  world.RemoveSystem(&renderer);

  ChaseFigures f;
  glm::vec2 lo(1e9f), hi(-1e9f);
  for (std::size_t i = capture.car.size() - 60; i < capture.car.size(); ++i) {
    const float carStep = glm::length(capture.car[i] - capture.car[i - 1]);
    const float eyeStep = glm::length(capture.eye[i] - capture.eye[i - 1]);
    f.carStepMin = std::min(f.carStepMin, carStep);
    f.carStepMax = std::max(f.carStepMax, carStep);
    f.eyeStepMin = std::min(f.eyeStepMin, eyeStep);
    f.eyeStepMax = std::max(f.eyeStepMax, eyeStep);
    lo = glm::min(lo, capture.onScreen[i]);
    hi = glm::max(hi, capture.onScreen[i]);
  }
  f.screenSpread = glm::length(hi - lo);
  std::printf("chase at 80 km/h, %s: car moves %.4f..%.4f m a frame, camera %.4f..%.4f m, car wanders %.3f px\n",
              interpolate ? "drawn between steps" : "drawn at the last step", f.carStepMin, f.carStepMax, f.eyeStepMin,
              f.eyeStepMax, f.screenSpread);
  return f;
}

TEST(VehicleCamera, ChaseViewHoldsACarAt80KmhStillOnScreen) {
  const float even = 80.f / 3.6f / 60.f;  // 0.370 m a frame
  const ChaseFigures smooth = DriveAt80(true);
  EXPECT_NEAR(smooth.carStepMin, even, 1e-3f);
  EXPECT_NEAR(smooth.carStepMax, even, 1e-3f);
  EXPECT_NEAR(smooth.eyeStepMin, even, 1e-3f);
  EXPECT_NEAR(smooth.eyeStepMax, even, 1e-3f);
  EXPECT_LT(smooth.screenSpread, 0.1f);
  // The same drive drawn at the last step's pose: the judder this guards against is really there.
  const ChaseFigures judder = DriveAt80(false);
  EXPECT_LT(judder.carStepMin, 0.01f);
  EXPECT_GT(judder.carStepMax, 0.44f);
  EXPECT_GT(judder.screenSpread, 10.f * std::max(smooth.screenSpread, 0.1f));
}

}  // namespace
}  // namespace vehicle
