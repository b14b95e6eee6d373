/*
 * Checks three small UI components against values worked out by hand: the map camera with its
 * markers, the two-finger pinch that feeds the orbit camera, and the hands of an analogue clock.
 * Map and clock tests mainly place objects in a world, step it and read the resulting transforms.
 * The pinch tests call the touch handler directly, one call standing for one frame, because the
 * component compares a frame's finger spread with the one before. Directions are compared by dot
 * product, where 1 means they agree.
 */
#include "ui/Clock.h"
#include "ui/MinimapManager.h"
#include "ui/PinchZoom.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "engine/World.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "vehicle/VehicleCamera.h"
#include "world/sky/DayNightController.h"
#include "world/sky/DayNightCycles.h"

namespace ui {
namespace {

constexpr float kDt = 1.f / 60.f;

TEST(MinimapManager, HeadingUpForEveryHeading) {
  struct Case {
    float heading;      // degrees about the vertical
    glm::vec3 topEdge;  // where the top of the minimap points in the world
  } cases[] = {
      {0.f, {0, 0, 1}}, {90.f, {1, 0, 0}}, {180.f, {0, 0, -1}}, {-90.f, {-1, 0, 0}}, {45.f, {0.7071f, 0, 0.7071f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    engine::World world;
    engine::GameObject& car = world.CreateObject("Car");
    // A car on a slope: pitch and roll must not tilt the map.
    car.GetTransform().SetPosition({12.f, 7.f, -40.f});
    // Pitch 8 and roll -5 go with the heading. If the pitch reached the camera, the straight-down
    // check below would see about cos 8 = 0.990 and fail.
    car.GetTransform().SetEulerAngles({8.f, c.heading, -5.f});
    engine::GameObject& cam = world.CreateObject("MinimapCamera");
    auto& mm = world.CreateObject("Minimap").AddComponent<MinimapManager>();
    mm.target = &car;
    mm.minimapCamera = &cam;
    mm.yMinimapCamera = 150.f;
    world.Frame(kDt);
    EXPECT_EQ(MinimapManager::Instance(), &mm);
    const engine::Transform& t = cam.GetTransform();
    // x and z come from the car, y from yMinimapCamera as an absolute height: 150, not 7 + 150.
    EXPECT_NEAR(glm::distance(t.Position(), glm::vec3(12.f, 150.f, -40.f)), 0.f, 1e-4f);
    EXPECT_NEAR(glm::dot(t.Forward(), glm::vec3(0, -1, 0)), 1.f, 1e-4f);  // straight down
    // The camera's up vector is what the top of the map shows; at heading 90 it has to be +x.
    EXPECT_NEAR(glm::dot(t.Up(), c.topEdge), 1.f, 1e-3f);
    // It follows the car's moves and keeps its height.
    car.GetTransform().SetPosition({100.f, -20.f, 5.f});
    world.Frame(kDt);
    EXPECT_NEAR(glm::distance(t.Position(), glm::vec3(100.f, 150.f, 5.f)), 0.f, 1e-4f);
  }
}

TEST(MinimapManager, HeightsAboveTheCarKeepTheCameraOverAClimbingRoad) {
  engine::World world;
  engine::GameObject& car = world.CreateObject("Car");
  car.GetTransform().SetPosition({10.f, 380.f, 20.f});  // a mountain pass, far above the camera's 150 m
  engine::GameObject& cam = world.CreateObject("MinimapCamera");
  auto& mm = world.CreateObject("Minimap").AddComponent<MinimapManager>();
  mm.target = &car;
  mm.minimapCamera = &cam;
  mm.yMinimapCamera = 150.f;
  // Makes both heights relative to the car: 380 + 150 = 530 for the camera. At a fixed 150 it
  // would be 230 m below the car.
  mm.heightsAboveTarget = true;
  engine::GameObject& icon = mm.AddMarker(car, {1.f, 1.f, 1.f, 1.f}, 6.f, MinimapManager::MarkerShape::Arrow);
  world.Frame(kDt);
  EXPECT_NEAR(cam.GetTransform().Position().y, 530.f, 1e-3f);
  EXPECT_NEAR(icon.GetTransform().Position().y, 380.f + mm.markerHeight, 1e-3f);
  EXPECT_LT(icon.GetTransform().Position().y, cam.GetTransform().Position().y);
  car.GetTransform().SetPosition({10.f, 5.f, 20.f});
  world.Frame(kDt);
  EXPECT_NEAR(cam.GetTransform().Position().y, 155.f, 1e-3f);
}

// At 60 frames a second and 50 physics steps the car is drawn between its steps; the map must
// move with the drawn car, the same distance every frame, not jump with the steps.
TEST(MinimapManager, FollowsTheCarWhereItIsDrawnBetweenSteps) {
  // 22.2 m/s is 0.370 m per 1/60 s frame and 0.444 m per 1/50 s step. A map tied to the steps
  // would move 0.444 m in some frames and nothing in others.
  constexpr float kSpeed = 80.f / 3.6f;  // m/s
  engine::World world;
  engine::PhysicsSystem physics(world);
  engine::GameObject& car = world.CreateObject("Car");
  car.GetTransform().SetPosition({0.f, 2.f, 0.f});
  car.AddComponent<engine::SphereCollider>().SetRadius(0.5f);
  engine::Rigidbody& body = car.AddComponent<engine::Rigidbody>();
  body.SetUseGravity(false);
  engine::GameObject& cam = world.CreateObject("MinimapCamera");
  auto& mm = world.CreateObject("Minimap").AddComponent<MinimapManager>();
  mm.minimapCamera = &cam;
  mm.yMinimapCamera = 150.f;
  engine::GameObject& icon = mm.AddMarker(car, {1.f, 1.f, 1.f, 1.f}, 6.f, MinimapManager::MarkerShape::Arrow);
  mm.target = &car;
  world.Frame(0.f);
  body.SetVelocity({0.f, 0.f, kSpeed});
  for (int i = 0; i < 10; ++i) world.Frame(kDt);  // past the first step from rest

  // Counts the frames where the drawn position is over 1 cm from the body's own. Without enough of
  // them, following the body would pass too and the test would prove nothing.
  int framesOffTheStep = 0;
  float stepMin = 1e9f, stepMax = 0.f;  // m the map moves from one frame to the next
  float lastZ = cam.GetTransform().Position().z;
  for (int i = 0; i < 60; ++i) {
    world.Frame(kDt);
    const glm::vec3 drawn = engine::Physics::DrawnPose(car.GetTransform()).position;
    const glm::vec3 mapAt = cam.GetTransform().Position();
    EXPECT_NEAR(mapAt.x, drawn.x, 1e-4f) << i;
    EXPECT_NEAR(mapAt.z, drawn.z, 1e-4f) << i;
    EXPECT_NEAR(icon.GetTransform().Position().z, drawn.z, 1e-4f) << i;
    if (std::fabs(car.GetTransform().Position().z - drawn.z) > 0.01f) ++framesOffTheStep;
    // Smallest and largest move are both held to 0.370 m, since an average would hide frames that
    // stand still and frames that jump.
    stepMin = std::min(stepMin, mapAt.z - lastZ);
    stepMax = std::max(stepMax, mapAt.z - lastZ);
    lastZ = mapAt.z;
  }
  EXPECT_GT(framesOffTheStep, 30) << "the drawn car must really sit between steps for this to tell";
  EXPECT_NEAR(stepMin, kSpeed * kDt, 1e-3f);
  EXPECT_NEAR(stepMax, kSpeed * kDt, 1e-3f);
}

TEST(MinimapManager, DrivingEastShowsEastAtTheTop) {
  // East is +x; a car driving east has heading 90.
  EXPECT_NEAR(MinimapManager::Heading(glm::angleAxis(glm::radians(90.f), glm::vec3(0, 1, 0))), 90.f, 1e-3f);
  const glm::quat q = MinimapManager::CameraRotation(90.f);
  EXPECT_NEAR(glm::dot(q * glm::vec3(0, 1, 0), glm::vec3(1, 0, 0)), 1.f, 1e-4f);
}

TEST(MinimapManager, MarkersFollowAndHideWithWhatTheyMark) {
  engine::World world;
  engine::GameObject& car = world.CreateObject("Car");
  engine::GameObject& escort = world.CreateObject("Escort");
  auto& mm = world.CreateObject("Minimap").AddComponent<MinimapManager>();
  engine::GameObject& icon = mm.AddMarker(car, {0.2f, 0.5f, 1.f, 1.f}, 6.f, MinimapManager::MarkerShape::Arrow);
  engine::GameObject& dot = mm.AddMarker(escort, {1.f, 1.f, 0.f, 1.f}, 4.f, MinimapManager::MarkerShape::Dot);
  EXPECT_EQ(icon.Layer(), MinimapManager::kMarkerLayer);
  car.GetTransform().SetPosition({3.f, 1.f, 4.f});
  car.GetTransform().SetEulerAngles({0.f, 90.f, 0.f});
  world.Frame(kDt);
  EXPECT_NEAR(icon.GetTransform().Position().x, 3.f, 1e-4f);
  // heightsAboveTarget is left alone, so the icon sits at markerHeight itself and the car's own
  // height of 1 is not added.
  EXPECT_NEAR(icon.GetTransform().Position().y, mm.markerHeight, 1e-4f);
  EXPECT_NEAR(glm::dot(icon.GetTransform().Forward(), glm::vec3(1, 0, 0)), 1.f, 1e-4f);
  escort.SetActive(false);
  world.Frame(kDt);
  EXPECT_FALSE(dot.ActiveSelf());
  world.Destroy(car);
  world.Frame(kDt);
  world.Frame(kDt);
  // A destroyed car hides its icon but does not remove the marker, so the count stays at 2.
  EXPECT_FALSE(icon.ActiveSelf());
  EXPECT_EQ(mm.MarkerCount(), 2);
}

// A world with a camera and the pinch component on one object. The object is inactive while the
// parts go on, so screenWidth is already 1000 when activation runs the start-up code that derives
// the quarter width and finds the camera. The view is set last, because pinches act in the orbit
// view.
struct Pinch {
  engine::World world;
  engine::Ref<vehicle::VehicleCamera> cam;
  engine::Ref<PinchZoom> zoom;
  Pinch() {
    engine::GameObject& go = world.CreateObject("VehicleCamera");
    go.SetActive(false);
    cam = &go.AddComponent<vehicle::VehicleCamera>();
    auto& z = go.AddComponent<PinchZoom>();
    z.screenWidth = 1000.f;
    zoom = &z;
    go.SetActive(true);
    cam->SetView(static_cast<int>(vehicle::CameraView::Orbit));
  }
  void Touches(std::vector<glm::vec2> t) { zoom->HandleTouches(t); }
};

// The spreads are 200, 240 and 220, giving no change, +40 and -20. offDistance holds the change of
// the latest frame, not a sum, which would be 20.
TEST(PinchZoom, APinchNeedsTwoFramesAndWritesTheChange) {
  Pinch p;
  EXPECT_FLOAT_EQ(p.zoom->scrQuarWidth, 250.f);
  EXPECT_EQ(p.zoom->vehicleCameraController.Get(), p.cam.Get());
  p.Touches({{400.f, 300.f}, {600.f, 300.f}});
  EXPECT_TRUE(p.zoom->wasZoomingLastFrame);
  EXPECT_EQ(p.cam->offDistance, 0.f);  // the first frame only records
  p.Touches({{380.f, 300.f}, {620.f, 300.f}});
  EXPECT_FLOAT_EQ(p.zoom->distance, 40.f);
  EXPECT_FLOAT_EQ(p.cam->offDistance, 40.f);
  p.Touches({{390.f, 300.f}, {610.f, 300.f}});
  EXPECT_FLOAT_EQ(p.cam->offDistance, -20.f);
  // Lifting one finger ends the pinch; the input keeps its last value.
  p.Touches({{390.f, 300.f}});
  EXPECT_FALSE(p.zoom->wasZoomingLastFrame);
  EXPECT_FLOAT_EQ(p.cam->offDistance, -20.f);
  // The next pinch starts over with a recording frame.
  p.Touches({{300.f, 300.f}, {700.f, 300.f}});
  EXPECT_FLOAT_EQ(p.cam->offDistance, -20.f);
  p.Touches({{300.f, 300.f}, {710.f, 300.f}});
  // 410 - 400 = 10, measured from the new pinch's own first frame and not from the old spread of
  // 220.
  EXPECT_FLOAT_EQ(p.cam->offDistance, 10.f);
}

// With a width of 1000 the middle half runs from 250 to 750, both edges included, and one finger
// in it is enough. In the third case the spread grows from 400 to 430, so 30 is written.
TEST(PinchZoom, BoundsAndViewEdgeCases) {
  struct Case {
    const char* name;
    std::vector<glm::vec2> first, second;
    bool orbit;
    float expect;  // offDistance after the two frames, starting from 5
  } cases[] = {
      {"both fingers in the left quarter", {{10, 0}, {200, 0}}, {{0, 0}, {240, 0}}, true, 5.f},
      {"both fingers in the right quarter", {{760, 0}, {900, 0}}, {{751, 0}, {990, 0}}, true, 5.f},
      {"one finger inside the middle half is enough", {{100, 0}, {500, 0}}, {{100, 0}, {530, 0}}, true, 30.f},
      {"quarter edges count as inside", {{250, 0}, {100, 0}}, {{250, 0}, {80, 0}}, true, 20.f},
      {"three-quarter edge counts as inside", {{750, 0}, {950, 0}}, {{750, 0}, {960, 0}}, true, 10.f},
      {"outside the orbit view nothing happens", {{400, 0}, {600, 0}}, {{300, 0}, {700, 0}}, false, 5.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pinch p;
    if (!c.orbit) p.cam->SetView(static_cast<int>(vehicle::CameraView::Chase));
    // A start value other than 0 tells an untouched input from one overwritten with zero.
    p.cam->offDistance = 5.f;
    p.Touches(c.first);
    p.Touches(c.second);
    EXPECT_FLOAT_EQ(p.cam->offDistance, c.expect);
  }
  Pinch p;
  const std::vector<glm::vec2> none;
  EXPECT_FALSE(p.zoom->IsTouchInsideBound(none));
}

TEST(PinchZoom, LiftingBothFingersAtOnceEndsThePinch) {
  Pinch p;
  p.Touches({{400.f, 300.f}, {600.f, 300.f}});
  p.Touches({{380.f, 300.f}, {620.f, 300.f}});
  p.Touches({});
  EXPECT_FALSE(p.zoom->wasZoomingLastFrame);
  // The spread is 100 here against 240 before; had the pinch gone on, the input would be -140
  // instead of the 40 left from it.
  p.Touches({{400.f, 500.f}, {500.f, 500.f}});  // a new pinch elsewhere: records only
  EXPECT_FLOAT_EQ(p.cam->offDistance, 40.f);
}

TEST(Clock, HandsAtHalfPastSix) {
  Clock c;
  // 0.770833 of a day is 18.5 hours. The hour hand turns 30 degrees an hour, 18.5 * 30 = 555, and
  // is not wrapped at 360; the minute hand shows half an hour as 180.
  const auto a = c.AnglesFor(0.770833f);
  EXPECT_NEAR(a.hour, 555.f, 0.01f);
  EXPECT_NEAR(a.minute, 180.f, 0.05f);
  const auto midnight = c.AnglesFor(0.f);
  EXPECT_EQ(midnight.hour, 0.f);
  EXPECT_EQ(midnight.minute, 0.f);
}

TEST(Clock, FollowsTheDayNightControllerAndStandsWithoutIt) {
  engine::World world;
  engine::GameObject& hour = world.CreateObject("Hour");
  engine::GameObject& minute = world.CreateObject("Minute");
  {
    // No controller: the hands stay where they are.
    engine::GameObject& go = world.CreateObject("Clock");
    go.SetActive(false);
    auto& clock = go.AddComponent<Clock>();
    clock.hourHand = &hour;
    clock.minuteHand = &minute;
    go.SetActive(true);
    world.Frame(kDt);
    EXPECT_FALSE(clock.controller);
    EXPECT_EQ(hour.GetTransform().LocalRotation(), glm::quat(1, 0, 0, 0));
  }
  auto& ctl = world.CreateObject(world::kDayNightControllerName).AddComponent<world::DayNightController>();
  ctl.secondsInFullDay = 1e9f;  // practically standing
  ctl.currentTimeOfDay = 0.770833f;
  // A new clock, made after the controller, which has to find it by itself: the test does not set
  // clock.controller.
  engine::GameObject& go = world.CreateObject("Clock2");
  go.SetActive(false);
  auto& clock = go.AddComponent<Clock>();
  clock.hourHand = &hour;
  clock.minuteHand = &minute;
  go.SetActive(true);
  world.Frame(kDt);
  ASSERT_EQ(clock.controller.Get(), &ctl);
  // 555 degrees about x is 195 degrees after a full turn.
  const glm::quat expectHour = glm::angleAxis(glm::radians(195.f), glm::vec3(1, 0, 0));
  // The absolute value is needed because q and -q are the same rotation.
  EXPECT_NEAR(std::fabs(glm::dot(hour.GetTransform().LocalRotation(), expectHour)), 1.f, 1e-4f);
  const glm::quat expectMinute = glm::angleAxis(glm::radians(180.f), glm::vec3(1, 0, 0));
  EXPECT_NEAR(std::fabs(glm::dot(minute.GetTransform().LocalRotation(), expectMinute)), 1.f, 1e-4f);
}

// With the drive's sky clock in the scene the hands follow it, not the DayNightController's own
// short day, so the analogue clock and the HUD's time agree.
TEST(Clock, FollowsTheSkyClockOverTheDayNightController) {
  engine::World world;
  auto& ctl = world.CreateObject(world::kDayNightControllerName).AddComponent<world::DayNightController>();
  // Differs from the sky's time, so the two sources can be told apart: following this one would
  // put the hour hand at 180 degrees and the minute hand at 0.
  ctl.currentTimeOfDay = 0.25f;  // 06:00
  auto& sky = world.CreateObject("DayNightCycles").AddComponent<world::DayNightCycles>();
  sky.daySpeed = 0;
  // 15:30 as seconds since midnight, 55800. The hour hand is due at 15.5 * 30 = 465 degrees, the
  // minute hand at 180.
  sky.SetTimeImmediate(15.5f * 3600.f);
  engine::GameObject& hour = world.CreateObject("Hour");
  engine::GameObject& minute = world.CreateObject("Minute");
  auto& clock = world.CreateObject("Clock").AddComponent<Clock>();
  clock.hourHand = &hour;
  clock.minuteHand = &minute;
  world.Frame(kDt);
  auto near = [](const glm::quat& q, float degrees) {
    return std::fabs(glm::dot(q, glm::angleAxis(glm::radians(degrees), glm::vec3(1, 0, 0))));
  };
  EXPECT_NEAR(near(hour.GetTransform().LocalRotation(), 105.f), 1.f, 1e-5f);  // 465 after a turn
  EXPECT_NEAR(near(minute.GetTransform().LocalRotation(), 180.f), 1.f, 1e-5f);
}

}  // namespace
}  // namespace ui
