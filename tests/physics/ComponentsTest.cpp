// The engine components on the physics server: bodies follow and drive transforms, triggers reach
// the components of both objects, wheels attach to the rigidbody above them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace {

using namespace engine;

constexpr float kDt = 0.02f;  // one fixed step per frame

// Writes "<object>:<Enter|Stay|Exit>:<other>" for the trigger hooks it receives; a run of Stays
// is written once.
class TriggerLog final : public Component {
 public:
  // The log is held by reference, so the vector has to outlive the component. The tests declare
  // their logs before the Scene for this reason.
  explicit TriggerLog(std::vector<std::string>& out) : m_out(out) {}
  void OnTriggerEnter(Collider& other) override { Add("Enter", other); }
  void OnTriggerStay(Collider& other) override { Add("Stay", other); }
  void OnTriggerExit(Collider& other) override { Add("Exit", other); }

 private:
  void Add(const char* what, Collider& other) {
    const std::string line = Name() + ":" + what + ":" + other.Name();
    // Comparison is with the last line alone, so Stays from two colliders taking turns would each
    // be written again.
    if (m_out.empty() || m_out.back() != line) m_out.push_back(line);
  }
  std::vector<std::string>& m_out;
};

// Keeps the data of the latest Enter and counts them all, so a test can tell a single landing from
// a bounce.
class CrashLog final : public Component, public ICollisionHandler {
 public:
  void OnCollisionEnter(const Collision& c) override {
    ++enters;
    impulse = c.impulse;
    normal = c.normal;
    other = c.gameObject;
  }
  int enters = 0;
  float impulse = 0.f;
  glm::vec3 normal{0.f};
  GameObject* other = nullptr;
};

// The physics system is built from the world, so the world must be declared first; it is then also
// destroyed last.
struct Scene {
  World world;
  PhysicsSystem physics{world};

  void Run(int frames) {
    // Each frame lasts exactly one fixed step, so at normal time scale the frame count equals the
    // step count.
    for (int i = 0; i < frames; ++i) world.Frame(kDt);
  }

  // The box is 1 m thick and centred at -0.5, which puts its top face at y = 0. It has no
  // Rigidbody and so stays fixed.
  GameObject& Ground() {
    GameObject& g = world.CreateObject("Ground");
    g.GetTransform().SetPosition({0, -0.5f, 0});
    g.AddComponent<BoxCollider>().SetSize({100, 1, 100});
    return g;
  }

  GameObject& Ball(glm::vec3 at, const char* name = "Ball", bool gravity = true) {
    GameObject& b = world.CreateObject(name);
    b.GetTransform().SetPosition(at);
    b.AddComponent<SphereCollider>().SetRadius(0.25f);
    Rigidbody& rb = b.AddComponent<Rigidbody>();
    rb.SetUseGravity(gravity);
    return b;
  }

  // The gate sits at the origin and reaches 1 m to each side. Its log must outlive the scene.
  GameObject& Gate(std::vector<std::string>& log) {
    GameObject& g = world.CreateObject("Gate");
    auto& box = g.AddComponent<BoxCollider>();
    box.SetSize({2, 2, 2});
    box.SetIsTrigger(true);
    g.AddComponent<TriggerLog>(log);
    return g;
  }
};

TEST(PhysicsComponents, AFallingBodyLandsAndItsTransformFollows) {
  Scene s;
  s.Ground();
  GameObject& ball = s.Ball({0, 3, 0});
  s.Run(150);
  // The ball rests with its centre one radius, 0.25 m, above the ground's top at y = 0. Three
  // seconds are ample for a fall of 2.75 m.
  EXPECT_NEAR(ball.GetTransform().Position().y, 0.25f, 0.02f);
  EXPECT_EQ(s.physics.StepCount(), 150u);
}

TEST(PhysicsComponents, NothingMovesWhileTimeIsStopped) {
  Scene s;
  GameObject& ball = s.Ball({0, 3, 0});
  // The time scale is global state, so it has to go back to 1 before the test ends or later tests
  // would stand still.
  Time::SetTimeScale(0.f);
  s.Run(50);
  EXPECT_EQ(s.physics.StepCount(), 0u);
  EXPECT_FLOAT_EQ(ball.GetTransform().Position().y, 3.f);
  Time::SetTimeScale(1.f);
  s.Run(5);
  EXPECT_EQ(s.physics.StepCount(), 5u);
  EXPECT_LT(ball.GetTransform().Position().y, 3.f);
}

TEST(PhysicsComponents, TriggerHooksReachBothObjectsTable) {
  struct Case {
    const char* name;
    // A plain function pointer takes lambdas without captures, so the scene and the ball are
    // passed in.
    void (*act)(Scene&, GameObject& ball);  // run once the ball sits inside the gate
    std::vector<std::string> expected;
  };
  using Log = std::vector<std::string>;
  const Log stayed = {"Enter", "Stay"};
  const Log left = {"Enter", "Stay", "Exit"};
  const Case cases[] = {
      {"staying inside keeps staying", [](Scene&, GameObject&) {}, stayed},
      {"leaving",
       [](Scene&, GameObject& ball) {
         ball.GetTransform().SetPosition({0, 0, 10});
       },
       left},
      {"destroyed inside", [](Scene& s, GameObject& ball) { s.world.Destroy(ball); }, left},
      {"deactivated inside", [](Scene&, GameObject& ball) { ball.SetActive(false); }, left},
      {"collider disabled inside",
       [](Scene&, GameObject& ball) { ball.GetComponent<SphereCollider>()->SetEnabled(false); }, left},
  };
  for (const Case& c : cases) {
    Log gateLog, ballLog;
    Scene s;
    s.Gate(gateLog);
    // With gravity off the ball stays at the gate's centre, so nothing but the case's own action
    // can end the overlap.
    GameObject& ball = s.Ball({0, 0, 0}, "Ball", false);
    ball.AddComponent<TriggerLog>(ballLog);
    s.Run(10);
    c.act(s, ball);
    // If the ball is still inside, the new Stays merge into the line already logged; otherwise an
    // Exit is added. The ball may be destroyed by now, so it is not touched again.
    s.Run(10);
    Log gateExpected, ballExpected;
    for (const std::string& e : c.expected) {
      gateExpected.push_back("Gate:" + e + ":Ball");
      ballExpected.push_back("Ball:" + e + ":Gate");
    }
    EXPECT_EQ(gateLog, gateExpected) << c.name;
    // The ball's own log expects the Exit even when the ball was destroyed or deactivated, so the
    // hook has to reach its components before they are gone.
    EXPECT_EQ(ballLog, ballExpected) << c.name;
  }
}

TEST(PhysicsComponents, ATriggerOnAChildAlsoTellsTheRigidbodyObject) {
  std::vector<std::string> log;
  Scene s;
  GameObject& car = s.world.CreateObject("Car");
  car.AddComponent<BoxCollider>();
  auto& rb = car.AddComponent<Rigidbody>();
  rb.SetUseGravity(false);
  car.AddComponent<TriggerLog>(log);
  // The sensor has no Rigidbody and no log of its own. It belongs to the car's body through its
  // parent, and the car's log has to hear its events.
  GameObject& sensor = s.world.CreateObject("Sensor", &car.GetTransform());
  sensor.GetTransform().SetLocalPosition({0, 0, 5});
  auto& zone = sensor.AddComponent<SphereCollider>();
  zone.SetIsTrigger(true);
  GameObject& post = s.world.CreateObject("Post");
  post.GetTransform().SetPosition({0, 0, 5});
  post.AddComponent<BoxCollider>();
  s.Run(3);
  ASSERT_FALSE(log.empty());
  // The line starts with the object that carries the log, not the child holding the trigger. Later
  // lines may be Stays, so the first one is checked.
  EXPECT_EQ(log.front(), "Car:Enter:Post");
  EXPECT_EQ(zone.AttachedRigidbody(), &rb);
}

TEST(PhysicsComponents, MovingKinematicAndStaticObjectsMovesTheirBodies) {
  Scene s;
  GameObject& wall = s.world.CreateObject("Wall");
  wall.AddComponent<BoxCollider>();
  GameObject& lift = s.world.CreateObject("Lift");
  lift.AddComponent<BoxCollider>();
  lift.AddComponent<Rigidbody>().SetIsKinematic(true);
  // Both objects are moved after their colliders were added at the origin, so the new positions
  // have to be passed on to the existing bodies.
  lift.GetTransform().SetPosition({10, 0, 0});
  wall.GetTransform().SetPosition({-10, 0, 0});
  s.Run(1);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({10, 5, 0}, {0, -1, 0}, hit, 10.f));
  EXPECT_EQ(&hit.transform->GetGameObject(), &lift);
  EXPECT_EQ(hit.rigidbody, lift.GetComponent<Rigidbody>());
  ASSERT_TRUE(Physics::Raycast({-10, 5, 0}, {0, -1, 0}, hit, 10.f));
  EXPECT_EQ(hit.collider, wall.GetComponent<BoxCollider>());
  // A collider without a Rigidbody above it reports none. The hit is reused from the lift's ray,
  // so the field must be overwritten with null.
  EXPECT_EQ(hit.rigidbody, nullptr);
  // Nothing may be left behind at the origin, where both bodies were created.
  EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10.f));
}

TEST(PhysicsComponents, IgnoreRaycastLayerIsLeftOutByDefault) {
  Scene s;
  GameObject& g = s.world.CreateObject("Hidden");
  g.SetLayer(kIgnoreRaycastLayer);
  g.AddComponent<BoxCollider>();
  // No frame has run yet: the second query shows that a collider can be hit as soon as it is
  // added.
  EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10.f));
  EXPECT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10.f, physics::kAllLayers));
}

TEST(PhysicsComponents, CollisionHandlersHearTheLanding) {
  Scene s;
  GameObject& ground = s.Ground();
  GameObject& ball = s.Ball({0, 2, 0});
  auto& crash = ball.AddComponent<CrashLog>();
  // The ball's underside starts 1.75 m up and lands after about 0.6 s, or 30 steps. The other 30
  // would reveal a second Enter.
  s.Run(60);
  EXPECT_EQ(crash.enters, 1);
  EXPECT_GT(crash.impulse, 1.f);
  EXPECT_GT(crash.normal.y, 0.9f);  // from the ground towards the ball
  EXPECT_EQ(crash.other, &ground);
}

TEST(PhysicsComponents, WheelsAttachToTheRigidbodyAboveAndStandOnTheGround) {
  Scene s;
  GameObject& ground = s.Ground();
  GameObject& cart = s.world.CreateObject("Cart");
  // The box is 0.4 m high, so its underside starts at 0.6 m, clear of the ground, and the wheels
  // have to carry the load.
  cart.GetTransform().SetPosition({0, 0.8f, 0});
  cart.AddComponent<BoxCollider>().SetSize({1.6f, 0.4f, 3.f});
  auto& rb = cart.AddComponent<Rigidbody>();
  rb.SetMass(800.f);
  std::vector<WheelCollider*> wheels;
  for (glm::vec3 at :
       {glm::vec3(-0.8f, 0, 1.2f), glm::vec3(0.8f, 0, 1.2f), glm::vec3(-0.8f, 0, -1.2f), glm::vec3(0.8f, 0, -1.2f)}) {
    // The wheel objects have no Rigidbody and must find the cart's through their parent.
    GameObject& w = s.world.CreateObject("Wheel", &cart.GetTransform());
    w.GetTransform().SetLocalPosition(at);
    wheels.push_back(&w.AddComponent<WheelCollider>());
  }
  // Two seconds let the suspension settle before forces are compared.
  s.Run(100);
  for (WheelCollider* w : wheels) {
    EXPECT_EQ(w->AttachedRigidbody(), &rb);
    WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(hit));
    EXPECT_EQ(hit.collider, ground.GetComponent<BoxCollider>());
    // The wheels are placed symmetrically around the cart's centre, so each bears a quarter of the
    // weight: 800 * 9.81 / 4 = 1962 N.
    EXPECT_NEAR(hit.force, 800.f * 9.81f / 4.f, 100.f);
    glm::vec3 pos;
    glm::quat rot;
    w->GetWorldPose(pos, rot);
    EXPECT_NEAR(pos.y, w->settings.radius, 0.02f);
  }
  // Torque stays applied until it is changed, so one assignment drives the whole run. Positive
  // torque has to push the cart towards +z.
  for (WheelCollider* w : wheels) w->motorTorque = 300.f;
  s.Run(100);
  EXPECT_GT(rb.Velocity().z, 3.f);
  EXPECT_GT(wheels[0]->Rpm(), 60.f);
}

}  // namespace
