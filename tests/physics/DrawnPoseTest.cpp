// Moving bodies are drawn between their last two physics steps: with 60 Hz frames and 50 Hz steps
// what is drawn moves the same distance every frame, game code still sees the simulated pose, and
// a teleport is drawn where it lands.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/System.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

namespace {

using namespace engine;

constexpr float kFrame = 1.f / 60.f;   // s, the frame rate the judder shows at
constexpr float kSpeed = 80.f / 3.6f;  // m/s

// What a renderer would read: the watched transforms' world poses during the Render phase.
class DrawProbe final : public ISystem {
 public:
  std::vector<const Transform*> watched;
  std::vector<std::vector<physics::Pose>> drawn;  // per frame, one per watched transform
  void Render() override {
    std::vector<physics::Pose> frame;
    for (const Transform* t : watched) frame.push_back({t->Position(), t->Rotation()});
    drawn.push_back(frame);
  }
};

// Runs a callback in one of the game's phases.
class Hook final : public Component {
 public:
  std::function<void()> fixedUpdate, update, lateUpdate;
  void FixedUpdate() override {
    if (fixedUpdate) fixedUpdate();
  }
  void Update() override {
    if (update) update();
  }
  void LateUpdate() override {
    if (lateUpdate) lateUpdate();
  }
};

struct Scene {
  World world;
  PhysicsSystem physics{world};
  DrawProbe probe;
  Hook* hook = nullptr;

  Scene() {
    world.AddSystem(&probe);
    hook = &world.CreateObject("Hooks").AddComponent<Hook>();
  }
  ~Scene() { world.RemoveSystem(&probe); }

  // A ball in free flight (no gravity, no drag) at the car's speed along +z.
  Rigidbody& Car(glm::vec3 at = {0, 1, 0}) {
    GameObject& go = world.CreateObject("Car");
    go.GetTransform().SetPosition(at);
    go.AddComponent<SphereCollider>().SetRadius(0.5f);
    Rigidbody& rb = go.AddComponent<Rigidbody>();
    rb.SetUseGravity(false);
    probe.watched.push_back(&go.GetTransform());
    world.Frame(0.f);  // the body exists on the server now
    rb.SetVelocity({0, 0, kSpeed});
    return rb;
  }

  void Run(int frames) {
    for (int i = 0; i < frames; ++i) world.Frame(kFrame);
  }
  // Drawn z of watched transform `index` in each recorded frame.
  std::vector<float> DrawnZ(std::size_t index = 0) const {
    std::vector<float> z;
    for (const auto& f : probe.drawn) z.push_back(f[index].position.z);
    return z;
  }
};

std::vector<float> Steps(const std::vector<float>& values, std::size_t from) {
  std::vector<float> d;
  for (std::size_t i = std::max<std::size_t>(from, 1); i < values.size(); ++i) d.push_back(values[i] - values[i - 1]);
  return d;
}

TEST(DrawnPose, MovesTheSameDistanceEveryFrameWhenFramesAndStepsDiffer) {
  struct Case {
    bool interpolate;
    float minStep, maxStep;  // m per frame, over two seconds of frames
  };
  const float even = kSpeed * kFrame;    // 0.370 m
  const float perStep = kSpeed * 0.02f;  // 0.444 m
  const Case cases[] = {
      {true, even - 1e-3f, even + 1e-3f},
      // The last step's pose: five frames in six move a whole step, the sixth not at all.
      {false, 0.f, perStep + 1e-3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interpolate ? "interpolated" : "last step");
    Scene s;
    Rigidbody& car = s.Car();
    car.SetAngularDrag(0.f);
    car.SetAngularVelocity({0, 1, 0});  // rad/s: the heading is drawn evenly too
    car.SetInterpolates(c.interpolate);
    s.Run(120);
    // From the second step on (the first has nothing to start from); frame 0 is the set-up.
    const std::vector<float> steps = Steps(s.DrawnZ(), 3);
    ASSERT_EQ(steps.size(), 118u);
    const auto [lo, hi] = std::minmax_element(steps.begin(), steps.end());
    EXPECT_GE(*lo, c.minStep);
    EXPECT_LE(*hi, c.maxStep);
    if (!c.interpolate) {
      EXPECT_LT(*lo, 1e-4f) << "frames that show no step";
      EXPECT_GT(*hi, perStep - 1e-3f);
      continue;
    }
    std::vector<float> yaw;
    for (const auto& f : s.probe.drawn) yaw.push_back(glm::angle(f[0].rotation));
    for (std::size_t i = 3; i < 60; ++i)  // under pi: the angle grows by 1/60 rad a frame
      EXPECT_NEAR(yaw[i] - yaw[i - 1], kFrame, 1e-4f) << "frame " << i;
  }
}

TEST(DrawnPose, GameCodeAndTheTransformKeepTheSimulatedPose) {
  Scene s;
  Rigidbody& car = s.Car();
  car.SetAngularVelocity({0.3f, 1.f, 0.f});
  int checked = 0, differed = 0;
  glm::vec3 lastPosition{0.f};
  glm::quat lastRotation{1.f, 0.f, 0.f, 0.f};
  auto simulated = [&] {
    const Transform& t = car.GetTransform();
    EXPECT_LT(glm::length(t.Position() - car.Position()), 1e-5f);
    EXPECT_GT(std::fabs(glm::dot(t.Rotation(), car.Rotation())), 1.f - 1e-6f);
    lastPosition = t.LocalPosition();
    lastRotation = t.LocalRotation();
    ++checked;
  };
  s.hook->fixedUpdate = simulated;
  s.hook->update = simulated;
  s.hook->lateUpdate = simulated;
  for (int i = 0; i < 30; ++i) {
    s.Run(1);
    // After the frame the transform holds, bit for bit, what game code last saw.
    ASSERT_EQ(car.GetTransform().LocalPosition(), lastPosition);
    ASSERT_EQ(car.GetTransform().LocalRotation(), lastRotation);
    if (glm::length(s.probe.drawn.back()[0].position - car.Position()) > 0.05f) ++differed;
  }
  EXPECT_GT(checked, 80);
  EXPECT_GT(differed, 20) << "the drawn pose is not the simulated one";
  // The restore is not taken for a teleport: the body goes on from where it was simulated.
  const float z = car.Position().z;
  const auto steps = s.physics.StepCount();
  s.Run(60);
  EXPECT_NEAR(car.Position().z - z, kSpeed * 0.02f * float(s.physics.StepCount() - steps), 1e-3f);
}

TEST(DrawnPose, ATeleportIsDrawnWhereItLands) {
  struct Case {
    const char* how;
    std::function<void(Scene&, Rigidbody&, std::function<void()>)> arm;
  };
  auto place = [](Rigidbody& car) { car.GetTransform().SetPosition({0, 1, 1000}); };
  const Case cases[] = {
      {"transform in Update",
       [&](Scene& s, Rigidbody& car, std::function<void()> done) {
         s.hook->update = [&car, place, done] {
           place(car);
           done();
         };
       }},
      {"transform in FixedUpdate",
       [&](Scene& s, Rigidbody& car, std::function<void()> done) {
         s.hook->fixedUpdate = [&car, place, done] {
           place(car);
           done();
         };
       }},
      {"MovePosition in Update",
       [](Scene& s, Rigidbody& car, std::function<void()> done) {
         s.hook->update = [&car, done] {
           car.MovePosition({0, 1, 1000});
           done();
         };
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Scene s;
    Rigidbody& car = s.Car();
    s.Run(10);
    bool jumped = false;
    c.arm(s, car, [&] { jumped = true; });
    for (int i = 0; i < 3 && !jumped; ++i) s.Run(1);  // a frame may have no fixed step
    ASSERT_TRUE(jumped);
    s.hook->update = nullptr;
    s.hook->fixedUpdate = nullptr;
    const std::size_t landed = s.probe.drawn.size() - 1;
    s.Run(12);
    const std::vector<float> z = s.DrawnZ();
    // Never drawn on the way there, and evenly on from it after one step.
    for (std::size_t i = landed; i < z.size(); ++i) EXPECT_GE(z[i], 1000.f - 1e-3f) << "frame " << i;
    for (float d : Steps(z, landed + 3)) EXPECT_NEAR(d, kSpeed * kFrame, 1e-3f);
  }
}

TEST(DrawnPose, FollowersReadWhereTheBodyAndItsChildrenAreDrawn) {
  Scene s;
  Rigidbody& car = s.Car();
  car.SetAngularVelocity({0, 0.8f, 0});
  GameObject& seat = s.world.CreateObject("Driver View");
  seat.GetTransform().SetParent(&car.GetTransform(), false);
  seat.GetTransform().SetLocalPosition({-0.4f, 1.2f, 0.3f});
  s.probe.watched.push_back(&seat.GetTransform());
  std::vector<physics::Pose> followed;  // what a camera reads in LateUpdate
  s.hook->lateUpdate = [&] {
    followed.push_back(car.DrawnPose());
    followed.push_back(Physics::DrawnPose(seat.GetTransform()));
  };
  const std::size_t first = s.probe.drawn.size();
  s.Run(40);
  ASSERT_EQ(followed.size(), 2 * (s.probe.drawn.size() - first));
  for (std::size_t f = 0; f + first < s.probe.drawn.size(); ++f)
    for (std::size_t k = 0; k < 2; ++k) {
      const physics::Pose& want = s.probe.drawn[first + f][k];
      const physics::Pose& got = followed[2 * f + k];
      EXPECT_LT(glm::length(got.position - want.position), 1e-4f) << "frame " << f << " item " << k;
      EXPECT_GT(std::fabs(glm::dot(got.rotation, want.rotation)), 0.99999f) << "frame " << f << " item " << k;
    }
}

TEST(DrawnPose, KinematicBodiesAndStoppedTime) {
  Scene s;
  GameObject& lift = s.world.CreateObject("Lift");
  lift.AddComponent<BoxCollider>();
  lift.AddComponent<Rigidbody>().SetIsKinematic(true);
  s.probe.watched.push_back(&lift.GetTransform());
  Rigidbody& car = s.Car();
  // Moved by the game in its fixed steps: drawn where the game put it, as before.
  std::vector<glm::vec3> placed;
  s.hook->fixedUpdate = [&] { lift.GetTransform().Translate({0, 0, 0.5f}); };
  s.hook->lateUpdate = [&] { placed.push_back(lift.GetTransform().Position()); };
  const std::size_t first = s.probe.drawn.size();
  s.Run(32);
  ASSERT_EQ(placed.size(), 32u);
  for (std::size_t i = 0; i < placed.size(); ++i) EXPECT_EQ(s.probe.drawn[first + i][0].position, placed[i]);
  EXPECT_GT(placed.back().z, 10.f);
  EXPECT_EQ(Physics::DrawnPose(lift.GetTransform()).position, lift.GetTransform().Position());

  // With the clock stopped nothing steps and the car stays drawn where it was, between two steps.
  s.hook->fixedUpdate = nullptr;
  const glm::vec3 held = s.probe.drawn.back()[1].position;
  ASSERT_GT(glm::length(held - car.Position()), 0.05f);
  Time::SetTimeScale(0.f);
  s.Run(10);
  Time::SetTimeScale(1.f);
  for (std::size_t i = s.probe.drawn.size() - 10; i < s.probe.drawn.size(); ++i)
    EXPECT_EQ(s.probe.drawn[i][1].position, held);
}

}  // namespace
