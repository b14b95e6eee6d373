/*
 * Runs PhysicsWorld directly, without game objects: bodies and colliders are created from
 * descriptions, the world is stepped by a fixed time, and events, ray hits or body states are
 * compared with worked-out values. Trigger tests turn the events into letters with Record and
 * shorten them with Story, so timing shifts of a few steps do not matter. Raycast tests query
 * without stepping. Each test, and each trigger case, has a world of its own, so no state passes
 * between them.
 */
#include "physics/PhysicsWorld.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "PhysicsTestUtil.h"

namespace physics {
namespace {

using testing::FlatGrid;
using testing::StaticBox;
using testing::StaticMesh;

// Fifty steps make one second, which is the basis for the times and distances below.
constexpr float kDt = 0.02f;

// The body handle moves or destroys the object; the collider handle recognises it in events.
struct Mover {
  BodyId body;
  ColliderId collider;
};

// Gravity is off so that a body stays where it is put unless the test moves it. Tests that need a
// fall fill in their own BodyDesc.
Mover MakeBody(PhysicsWorld& world, BodyType type, glm::vec3 at, ShapeDesc shape, bool trigger = false,
               std::uint8_t layer = 0) {
  BodyDesc desc;
  desc.type = type;
  desc.pose.position = at;
  desc.useGravity = false;
  desc.mass = 10.f;
  const BodyId body = world.CreateBody(desc);
  ColliderDesc col;
  col.shape = std::move(shape);
  col.isTrigger = trigger;
  col.layer = layer;
  return {body, world.AddCollider(body, col)};
}

// Anything that is neither Enter nor Stay counts as an exit.
char Letter(EventPhase p) { return p == EventPhase::Enter ? 'E' : p == EventPhase::Stay ? 'S' : 'X'; }

// Appends one letter per trigger event of the step, '.' for a step without events.
void Record(PhysicsWorld& world, std::string& log) {
  const auto events = world.TakeTriggerEvents();
  if (events.empty()) log += '.';
  for (const TriggerEvent& e : events) log += Letter(e.phase);
}

// Collapses runs of the same letter: "..EEESSSX" -> ".ESX" so sequences read as a story.
std::string Story(const std::string& log) {
  // Neighbouring letters alone are merged, so leaving and entering again would still show as a
  // second E.
  std::string out;
  for (char c : log)
    if (out.empty() || out.back() != c) out += c;
  return out;
}

TEST(PhysicsTriggers, EnterStayExitTable) {
  struct Case {
    const char* name;
    std::string expected;  // Story() of the recorded log
    // Each case builds its own world inside a lambda without captures, so the cases cannot affect
    // one another.
    std::string (*run)();
  };
  const Case cases[] = {
      {"a body passes through", ".ESX.",
       [] {
         PhysicsWorld w;
         StaticBox(w, {0, 0, 0}, {1, 1, 1}, true);
         const Mover m = MakeBody(w, BodyType::Dynamic, {-3, 0, 0}, SphereShape{0.25f});
         // At 5 m/s the ball moves 0.1 m a step. It touches the box when its centre is at -1.25,
         // after about 18 steps, and is clear at 1.25, after about 43. The rest of the 80 steps
         // give the final dot.
         w.SetLinearVelocity(m.body, {5, 0, 0});
         std::string log;
         for (int i = 0; i < 80; ++i) {
           w.Step(kDt);
           Record(w, log);
         }
         return Story(log);
       }},
      {"enter fires once per pair however long it stays", "ES",
       [] {
         PhysicsWorld w;
         StaticBox(w, {0, 0, 0}, {1, 1, 1}, true);
         // The ball starts inside the trigger, so the first step already gives an Enter and the
         // story has no leading dot.
         MakeBody(w, BodyType::Dynamic, {0, 0, 0}, SphereShape{0.25f});
         std::string log;
         for (int i = 0; i < 200; ++i) {  // long enough for the body to fall asleep inside
           w.Step(kDt);
           Record(w, log);
         }
         // If a sleeping body stopped reporting, a dot would appear; if waking or sleeping
         // restarted the pair, a second E would.
         return Story(log);
       }},
      {"destroyed inside gives one exit at once", "ESX.",
       [] {
         PhysicsWorld w;
         StaticBox(w, {0, 0, 0}, {1, 1, 1}, true);
         const Mover m = MakeBody(w, BodyType::Dynamic, {0, 0, 0}, SphereShape{0.25f});
         std::string log;
         for (int i = 0; i < 5; ++i) {
           w.Step(kDt);
           Record(w, log);
         }
         // Exits caused by the removal are handed back through this vector rather than read with
         // TakeTriggerEvents, so their letters are added here.
         std::vector<TriggerEvent> exits;
         w.DestroyBody(m.body, &exits);
         for (const TriggerEvent& e : exits) log += Letter(e.phase);
         for (int i = 0; i < 5; ++i) {
           w.Step(kDt);
           Record(w, log);
         }
         return Story(log);
       }},
      {"trigger disabled with a body inside gives one exit", "ESX.",
       [] {
         // The gate is built by hand because StaticBox returns the body alone, and this case needs
         // the collider's handle.
         PhysicsWorld w;
         BodyDesc d;
         d.type = BodyType::Static;
         const BodyId gate = w.CreateBody(d);
         ColliderDesc c;
         c.shape = BoxShape{{1, 1, 1}};
         c.isTrigger = true;
         const ColliderId trigger = w.AddCollider(gate, c);
         MakeBody(w, BodyType::Dynamic, {0, 0, 0}, SphereShape{0.25f});
         std::string log;
         for (int i = 0; i < 5; ++i) {
           w.Step(kDt);
           Record(w, log);
         }
         std::vector<TriggerEvent> exits;
         // The gate's body stays in the world; removing the trigger collider is enough to end the
         // pair.
         w.RemoveCollider(trigger, &exits);
         for (const TriggerEvent& e : exits) log += Letter(e.phase);
         for (int i = 0; i < 5; ++i) {
           w.Step(kDt);
           Record(w, log);
         }
         return Story(log);
       }},
      {"a kinematic trigger moved over a static collider", ".ES",
       [] {
         PhysicsWorld w;
         StaticBox(w, {0, 0, 0}, {1, 1, 1});
         // Here the moving body carries the trigger and the static box is solid. They meet when
         // the mover's centre is at -1.5, after about 25 of the 40 moves, and it stops at 0, still
         // inside, so no exit is expected.
         const Mover m = MakeBody(w, BodyType::Kinematic, {-4, 0, 0}, BoxShape{{0.5f, 0.5f, 0.5f}}, true);
         std::string log;
         for (int i = 0; i < 40; ++i) {
           // The target is worked out from the step number, so rounding does not build up. It is
           // set before Step, which carries out the move.
           w.MoveKinematic(m.body, Pose{{-4.f + 0.1f * float(i + 1), 0, 0}});
           w.Step(kDt);
           Record(w, log);
         }
         return Story(log);
       }},
      {"a moving trigger entering a static trigger", ".ES",
       [] {
         PhysicsWorld w;
         StaticBox(w, {0, 0, 0}, {1, 1, 1}, true);
         // Both colliders are triggers, and the pair is still expected to report. The sphere's
         // radius of 0.5 gives the same meeting point of -1.5 as the box above.
         const Mover m = MakeBody(w, BodyType::Kinematic, {-4, 0, 0}, SphereShape{0.5f}, true);
         std::string log;
         for (int i = 0; i < 40; ++i) {
           w.MoveKinematic(m.body, Pose{{-4.f + 0.1f * float(i + 1), 0, 0}});
           w.Step(kDt);
           Record(w, log);
         }
         return Story(log);
       }},
      {"a static trigger over a static collider never fires", ".",
       [] {
         PhysicsWorld w;
         StaticBox(w, {0, 0, 0}, {1, 1, 1}, true);
         // The boxes overlap from x = -0.5 to 1, but neither body can move, so the pair is
         // expected to stay silent.
         StaticBox(w, {0.5f, 0, 0}, {1, 1, 1});
         std::string log;
         for (int i = 0; i < 10; ++i) {
           w.Step(kDt);
           Record(w, log);
         }
         return Story(log);
       }},
      {"layers that do not collide never fire", ".",
       [] {
         PhysicsWorld w;
         // The ball sits at the trigger's centre, which would otherwise give an Enter at once, so
         // the layer matrix alone accounts for the silence.
         w.SetLayerCollision(3, 5, false);
         StaticBox(w, {0, 0, 0}, {1, 1, 1}, true, 3);
         MakeBody(w, BodyType::Dynamic, {0, 0, 0}, SphereShape{0.25f}, false, 5);
         std::string log;
         for (int i = 0; i < 10; ++i) {
           w.Step(kDt);
           Record(w, log);
         }
         return Story(log);
       }},
  };
  for (const Case& c : cases) EXPECT_EQ(c.run(), c.expected) << c.name;
}

TEST(PhysicsTriggers, EventNamesBothColliders) {
  PhysicsWorld w;
  const BodyId gate = StaticBox(w, {0, 0, 0}, {1, 1, 1}, true);
  const Mover m = MakeBody(w, BodyType::Dynamic, {0, 0, 0}, SphereShape{0.25f});
  w.Step(kDt);
  const auto events = w.TakeTriggerEvents();
  // The size is asserted because the first element is read next.
  ASSERT_EQ(events.size(), 1u);
  // The order of the two colliders in an event is not relied on, so the one that is not the ball
  // is taken as the gate.
  const ColliderId other = events[0].a == m.collider ? events[0].b : events[0].a;
  EXPECT_TRUE(events[0].a == m.collider || events[0].b == m.collider);
  EXPECT_TRUE(w.IsTrigger(other));
  EXPECT_EQ(w.ColliderBody(other), gate);
}

TEST(PhysicsRaycast, HitsTheNearestColliderWithItsData) {
  PhysicsWorld w;
  StaticBox(w, {0, 0, 0}, {1, 1, 1}, false, 0, 11);
  StaticBox(w, {0, 0, 5}, {1, 1, 1}, false, 0, 22);
  const auto hit = w.Raycast({0, 0, -10}, {0, 0, 1}, 100.f);
  ASSERT_TRUE(hit);
  // The ray starts at z = -10 and the nearer box's front face is at -1, hence 9. The normal points
  // back towards the start of the ray.
  EXPECT_NEAR(hit->distance, 9.f, 1e-3f);
  EXPECT_NEAR(hit->point.z, -1.f, 1e-3f);
  EXPECT_NEAR(hit->normal.z, -1.f, 1e-3f);
  EXPECT_EQ(hit->userData, 11u);

  // The hits are expected nearest first: the second box's front face is at z = 4, a distance of
  // 14.
  const auto all = w.RaycastAll({0, 0, -10}, {0, 0, 1}, 100.f);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].userData, 11u);
  EXPECT_EQ(all[1].userData, 22u);
  EXPECT_LT(all[0].distance, all[1].distance);
}

TEST(PhysicsRaycast, FiltersTable) {
  PhysicsWorld w;
  StaticBox(w, {0, 0, 0}, {1, 1, 1}, false, 4, 1);  // solid on layer 4
  // Its front face is at z = -5, 5 m along the ray, while the solid's is 9 m along. A reach of 8
  // therefore passes through the trigger and ends before the solid.
  StaticBox(w, {0, 0, -4}, {1, 1, 1}, true, 0, 2);  // trigger in front of it
  struct Case {
    const char* name;
    std::uint32_t mask;
    QueryTriggers triggers;
    float maxDistance;
    std::uint64_t expected;  // 0 = no hit
  };
  const Case cases[] = {
      {"triggers are ignored by default", kAllLayers, QueryTriggers::Ignore, 100.f, 1},
      {"triggers can be hit on request", kAllLayers, QueryTriggers::Collide, 100.f, 2},
      {"a mask without the layer misses", ~(1u << 4), QueryTriggers::Ignore, 100.f, 0},
      {"a mask with only the layer hits", 1u << 4, QueryTriggers::Collide, 100.f, 1},
      {"too short a ray misses", kAllLayers, QueryTriggers::Ignore, 8.f, 0},
  };
  for (const Case& c : cases) {
    // The direction has length 2 on purpose. The reach is meant in metres: multiplied by that
    // length, 8 would become 16 and the short ray would hit.
    const auto hit = w.Raycast({0, 0, -10}, {0, 0, 2}, c.maxDistance, c.mask, c.triggers);
    // Zero can stand for a miss because both boxes carry non-zero user data.
    EXPECT_EQ(hit ? hit->userData : 0u, c.expected) << c.name;
  }
  EXPECT_FALSE(w.Raycast({0, 0, -10}, {0, 0, 0}, 100.f)) << "a zero direction hits nothing";
}

TEST(PhysicsRaycast, IsExactOnAGroundBoxKilometresWide) {
  PhysicsWorld w;
  // Near 6000 neighbouring float values are about 0.0005 apart, coarser than the 0.0001 allowed
  // below, so a hit point worked out from the box's far corners could fail.
  StaticBox(w, {0, -0.5f, 0}, {6000, 0.5f, 6000});
  for (glm::vec3 at : {glm::vec3(0, 0.5f, 1.3f), glm::vec3(37, 0.5f, -5000), glm::vec3(1500, 0.5f, 3333)}) {
    // The ray starts 0.5 m above the top face and reaches just 0.1 m past it.
    const auto hit = w.Raycast(at, {0, -1, 0}, 0.6f);
    ASSERT_TRUE(hit) << at.x << " " << at.z;
    EXPECT_NEAR(hit->point.y, 0.f, 1e-4f);
    EXPECT_NEAR(hit->normal.y, 1.f, 1e-5f);
  }
  EXPECT_FALSE(w.Raycast({0, -0.5f, 0}, {0, -1, 0}, 5.f)) << "a ray starting inside a box does not hit it";
}

TEST(PhysicsRaycast, HitsATriangleMeshAndSkipsAnIgnoredBody) {
  PhysicsWorld w;
  StaticMesh(w, FlatGrid(20, 40.f, 0.5f));
  const Mover box = MakeBody(w, BodyType::Dynamic, {3, 2, 3}, BoxShape{{0.5f, 0.5f, 0.5f}});
  // No step has run and the box has no gravity, so it still hovers at y = 2, above the mesh and in
  // the way of the ray.
  const auto hit = w.Raycast({3, 10, 3}, {0, -1, 0}, 50.f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->body, box.body);
  // The same ray again, now leaving out the box's body, has to go on to the mesh at y = 0.5.
  const auto ground = w.Raycast({3, 10, 3}, {0, -1, 0}, 50.f, kAllLayers, QueryTriggers::Ignore, box.body);
  ASSERT_TRUE(ground);
  EXPECT_NEAR(ground->point.y, 0.5f, 1e-3f);
  EXPECT_NEAR(ground->normal.y, 1.f, 1e-3f);
}

TEST(PhysicsRaycast, NamesTheChildColliderOfACompoundBody) {
  PhysicsWorld w;
  BodyDesc d;
  d.useGravity = false;
  const BodyId body = w.CreateBody(d);
  ColliderDesc left;
  left.shape = BoxShape{{0.5f, 0.5f, 0.5f}};
  left.localPose.position = {-2, 0, 0};
  left.userData = 1;
  // The copy keeps the shape; the position and user data are then replaced so a hit can be told
  // apart from the left box.
  ColliderDesc right = left;
  right.localPose.position = {2, 0, 0};
  right.userData = 2;
  w.AddCollider(body, left);
  w.AddCollider(body, right);
  for (float x : {-2.f, 2.f}) {
    const auto hit = w.Raycast({x, 10, 0}, {0, -1, 0}, 20.f);
    ASSERT_TRUE(hit);
    // Both boxes belong to one body, so the user data has to come from the collider that was hit.
    EXPECT_EQ(hit->userData, x < 0 ? 1u : 2u);
    EXPECT_NEAR(hit->point.y, 0.5f, 1e-3f);
  }
}

TEST(PhysicsRaycast, SphereCastStopsItsRadiusShortOfTheWall) {
  PhysicsWorld w;
  StaticBox(w, {0, 0, 10}, {5, 5, 1});
  const auto hit = w.SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 20.f);
  ASSERT_TRUE(hit);
  // The wall's near face is at z = 9 and the distance is measured to the sphere's centre, so 9 -
  // 0.5 = 8.5.
  EXPECT_NEAR(hit->distance, 8.5f, 0.05f);
  EXPECT_FALSE(w.SphereCast({0, 0, 0}, 0.5f, {0, 0, -1}, 20.f));
}

TEST(PhysicsBodies, ABodyAtRestOnAMeshStaysAtRest) {
  PhysicsWorld w;
  StaticMesh(w, FlatGrid(40, 80.f));
  BodyDesc d;
  d.mass = 1200.f;
  // The box's half height is 0.7, so it starts 5 cm above the mesh and drops onto it.
  d.pose.position = {1.3f, 0.75f, -2.1f};
  const BodyId box = w.CreateBody(d);
  ColliderDesc c;
  c.shape = BoxShape{{0.9f, 0.7f, 2.2f}};
  w.AddCollider(box, c);
  for (int i = 0; i < 150; ++i) w.Step(kDt);  // settle
  // The settled pose is the reference for the next five seconds; slow creep across the triangles
  // would show up as a difference.
  const Pose settled = w.GetPose(box);
  for (int i = 0; i < 250; ++i) w.Step(kDt);
  const Pose later = w.GetPose(box);
  EXPECT_LT(glm::length(later.position - settled.position), 1e-3f);
  EXPECT_NEAR(later.position.y, 0.7f, 0.02f);
  EXPECT_LT(glm::length(w.LinearVelocity(box)), 1e-3f);
  EXPECT_TRUE(w.IsSleeping(box));
  // The impulse has to wake the body at once, since no step runs before the check.
  w.AddForce(box, {0, 0, 1000}, ForceMode::Impulse);
  EXPECT_FALSE(w.IsSleeping(box));
}

TEST(PhysicsBodies, KinematicBodyFollowsItsMovesAndPushes) {
  PhysicsWorld w;
  const Mover ball = MakeBody(w, BodyType::Dynamic, {0, 0, 0}, SphereShape{0.5f});
  const Mover pusher = MakeBody(w, BodyType::Kinematic, {-2, 0, 0}, BoxShape{{0.5f, 0.5f, 0.5f}});
  for (int i = 1; i <= 30; ++i) {
    // The pusher advances 0.1 m per step, which is 5 m/s, and reaches the ball after about 10
    // moves. Its last target is -2 + 3 = 1.
    w.MoveKinematic(pusher.body, Pose{{-2.f + 0.1f * float(i), 0, 0}});
    w.Step(kDt);
  }
  EXPECT_NEAR(w.GetPose(pusher.body).position.x, 1.f, 1e-4f);
  EXPECT_GT(w.GetPose(ball.body).position.x, 1.f);
  EXPECT_GT(w.LinearVelocity(ball.body).x, 1.f);
}

TEST(PhysicsBodies, LayerMatrixLetsBodiesPassThrough) {
  PhysicsWorld w;
  w.SetLayerCollision(1, 2, false);
  // The pair was set as (1, 2) and is read as (2, 1): the order of the layers must not matter.
  EXPECT_FALSE(w.LayersCollide(2, 1));
  StaticBox(w, {0, 0, 0}, {5, 0.5f, 5}, false, 1);
  BodyDesc d;
  d.pose.position = {0, 3, 0};
  const BodyId ghost = w.CreateBody(d);
  ColliderDesc c;
  c.shape = SphereShape{0.5f};
  c.layer = 2;
  w.AddCollider(ghost, c);
  for (int i = 0; i < 100; ++i) w.Step(kDt);
  // Two seconds of free fall cover almost 20 m from y = 3. Had the box stopped the sphere, it
  // would rest at y = 1.
  EXPECT_LT(w.GetPose(ghost).position.y, -5.f);
}

TEST(PhysicsBodies, DragAndCentreOfMass) {
  PhysicsWorld w;
  BodyDesc d;
  d.useGravity = false;
  d.linearDrag = 1.f;
  d.centerOfMass = {0, -0.5f, 0.25f};
  d.pose.position = {1, 2, 3};
  const BodyId b = w.CreateBody(d);
  ColliderDesc c;
  c.shape = BoxShape{{1, 1, 1}};
  w.AddCollider(b, c);
  // The centre of mass is given in body space: (1, 2, 3) plus (0, -0.5, 0.25) is (1, 1.5, 3.25).
  // The pose must go on naming the body's origin, not this point.
  EXPECT_NEAR(glm::length(w.WorldCenterOfMass(b) - glm::vec3(1, 1.5f, 3.25f)), 0.f, 1e-5f);
  EXPECT_NEAR(glm::length(w.GetPose(b).position - glm::vec3(1, 2, 3)), 0.f, 1e-5f);
  w.SetLinearVelocity(b, {10, 0, 0});
  for (int i = 0; i < 50; ++i) w.Step(kDt);
  // One second with a drag of 1 leaves 10 / e, about 3.68 m/s. The tolerance also admits stepwise
  // damping, 10 * 0.98^50, about 3.64.
  EXPECT_NEAR(w.LinearVelocity(b).x, 10.f * std::exp(-1.f), 0.05f);
}

TEST(PhysicsBodies, ContactEventsReportTheLandingImpulse) {
  PhysicsWorld w;
  StaticBox(w, {0, -0.5f, 0}, {10, 0.5f, 10});
  BodyDesc d;
  d.mass = 100.f;
  d.reportContacts = true;
  d.pose.position = {0, 2, 0};
  const BodyId b = w.CreateBody(d);
  ColliderDesc c;
  c.shape = SphereShape{0.5f};
  w.AddCollider(b, c);
  float impulse = 0.f;
  int enters = 0;
  for (int i = 0; i < 60; ++i) {
    w.Step(kDt);
    for (const ContactEvent& e : w.TakeContactEvents()) {
      if (e.phase == EventPhase::Enter) {
        ++enters;
        impulse = e.impulse;
        // The sign depends on which body comes first in the pair, so only the axis is checked.
        EXPECT_GT(std::fabs(e.normal.y), 0.9f);
      }
    }
  }
  // More than one Enter would mean that the contact broke and formed again after landing.
  EXPECT_EQ(enters, 1);
  // Falling 1.5 m gives about 5.4 m/s; stopping 100 kg takes about 540 N s.
  EXPECT_GT(impulse, 300.f);
}

TEST(PhysicsColliders, UnusableShapesAreRefusedWithAReason) {
  PhysicsWorld w;
  const BodyId dynamicBody = w.CreateBody(BodyDesc{});
  BodyDesc sd;
  sd.type = BodyType::Static;
  const BodyId staticBody = w.CreateBody(sd);
  auto badIndices = std::make_shared<TriangleMeshData>();
  badIndices->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  // With three vertices the valid indices are 0 to 2, so 7 has to be refused and named in the
  // message.
  badIndices->indices = {0, 1, 7};
  struct Case {
    const char* name;
    BodyId body;
    ShapeDesc shape;
    // A part of the message is enough, so the wording around it can change without breaking the
    // test.
    std::string mentions;
  };
  const Case cases[] = {
      {"mesh on a dynamic body", dynamicBody, TriangleMeshShape{FlatGrid(2, 2.f)}, "static or kinematic"},
      {"index past the vertices", staticBody, TriangleMeshShape{badIndices}, "index 7"},
      {"empty hull", dynamicBody, ConvexHullShape{}, "no points"},
      {"infinite box", dynamicBody, BoxShape{{INFINITY, 1, 1}}, "non-finite"},
  };
  for (const Case& c : cases) {
    std::string error;
    ColliderDesc desc;
    desc.shape = c.shape;
    EXPECT_FALSE(w.AddCollider(c.body, desc, &error)) << c.name;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.name << ": " << error;
  }
  // A refused shape must leave nothing behind on either body.
  EXPECT_EQ(w.ColliderCount(), 0u);
}

TEST(PhysicsColliders, StaleHandlesResolveToNothing) {
  PhysicsWorld w;
  const Mover m = MakeBody(w, BodyType::Dynamic, {0, 0, 0}, SphereShape{1.f});
  // Destroying the body also ends its collider's handle, which is checked below.
  w.DestroyBody(m.body);
  EXPECT_FALSE(w.IsValid(m.body));
  EXPECT_FALSE(w.IsValid(m.collider));
  const Mover again = MakeBody(w, BodyType::Dynamic, {0, 0, 0}, SphereShape{1.f});
  // Old and new handles share an index, so an index alone does not identify a body.
  EXPECT_EQ(again.body.index, m.body.index);  // the slot is reused ...
  EXPECT_FALSE(w.IsValid(m.body));            // ... but the old handle stays dead
  w.SetLinearVelocity(m.body, {1, 0, 0});     // and using it is harmless
  // The write through the old handle must not reach the body that now occupies the slot.
  EXPECT_EQ(w.LinearVelocity(again.body), glm::vec3(0.f));
}

}  // namespace
}  // namespace physics
