// Ray-cast wheels inside the world: suspension equilibrium, driving, steering and the visual pose.
#include <cmath>

#include <gtest/gtest.h>

#include "PhysicsTestUtil.h"
#include "physics/PhysicsWorld.h"

namespace physics {
namespace {

constexpr float kDt = 0.02f;
constexpr float kMass = 1200.f;  // kg

struct Cart {
  BodyId body;
  WheelId wheels[4];
};

// A box body on four wheels, forward along +z, up +y.
Cart MakeCart(PhysicsWorld& w, const WheelSettings& s, glm::vec3 at = {0, 0.9f, 0}) {
  BodyDesc d;
  d.mass = kMass;
  d.pose.position = at;
  d.centerOfMass = {0, -0.2f, 0};
  Cart cart;
  cart.body = w.CreateBody(d);
  ColliderDesc c;
  c.shape = BoxShape{{0.8f, 0.3f, 2.f}};
  w.AddCollider(cart.body, c);
  const glm::vec3 mounts[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
  for (int i = 0; i < 4; ++i) cart.wheels[i] = w.AddWheel(cart.body, s, WheelMount{mounts[i]});
  return cart;
}

TEST(Wheels, SuspensionSettlesWhereSpringsCarryTheWeight) {
  PhysicsWorld w;
  testing::StaticMesh(w, testing::FlatGrid(10, 60.f));
  WheelSettings s;
  s.spring = 30000.f;
  s.damper = 4000.f;
  const Cart cart = MakeCart(w, s);
  for (int i = 0; i < 200; ++i) w.Step(kDt);
  const float expected = kMass * 9.81f / 4.f / s.spring;  // m per wheel
  for (WheelId id : cart.wheels) {
    const WheelState st = w.GetWheelState(id);
    ASSERT_TRUE(st.grounded);
    EXPECT_NEAR(st.compression, expected, 0.01f);
    EXPECT_NEAR(st.hit.force, kMass * 9.81f / 4.f, 0.05f * kMass * 9.81f / 4.f);
    EXPECT_NEAR(st.pose.position.y, s.radius, 0.01f);  // the wheel centre sits a radius above the ground
  }
  EXPECT_LT(glm::length(w.LinearVelocity(cart.body)), 0.01f);
}

TEST(Wheels, DriveTorqueMovesTheCartAndTheWheelsRollWithIt) {
  PhysicsWorld w;
  testing::StaticMesh(w, testing::FlatGrid(10, 400.f));
  const WheelSettings s;
  const Cart cart = MakeCart(w, s);
  for (int i = 0; i < 50; ++i) w.Step(kDt);
  for (int i = 0; i < 150; ++i) {
    for (int k = 2; k < 4; ++k) w.SetWheelInputs(cart.wheels[k], 600.f, 0.f, 0.f);
    w.Step(kDt);
  }
  const glm::vec3 v = w.LinearVelocity(cart.body);
  EXPECT_GT(v.z, 5.f);
  EXPECT_LT(std::fabs(v.x), 0.05f);
  const WheelState front = w.GetWheelState(cart.wheels[0]);
  EXPECT_NEAR(front.angularVelocity * s.radius, v.z, 0.1f);  // an undriven wheel rolls with the ground
  EXPECT_NEAR(front.rpm, front.angularVelocity * 60.f / 6.2831853f, 1e-3f);
  // The visual wheel rolls forwards: a point at the top of the tyre moves along +z over a step.
  const glm::vec3 top0 = front.pose.rotation * glm::vec3(0, 1, 0);
  w.Step(kDt);
  const glm::vec3 top1 = w.GetWheelState(cart.wheels[0]).pose.rotation * glm::vec3(0, 1, 0);
  EXPECT_GT(glm::dot(top1 - top0, glm::vec3(0, 0, 1)) * (top0.y > 0 ? 1.f : -1.f), 0.f);
}

TEST(Wheels, PositiveSteerTurnsRight) {
  PhysicsWorld w;
  testing::StaticMesh(w, testing::FlatGrid(10, 400.f));
  const Cart cart = MakeCart(w, WheelSettings{});
  for (int i = 0; i < 50; ++i) w.Step(kDt);
  w.SetLinearVelocity(cart.body, {0, 0, 8});
  for (int k = 0; k < 4; ++k) w.SetWheelInputs(cart.wheels[k], 0.f, 0.f, k < 2 ? 20.f : 0.f);
  for (int i = 0; i < 50; ++i) w.Step(kDt);
  // Forward is +z and up +y, so the right is +x.
  EXPECT_GT(w.GetPose(cart.body).position.x, 0.5f);
  const WheelState fl = w.GetWheelState(cart.wheels[0]);
  // The visual wheel is steered right as well: its axle (which spinning leaves alone) turns from
  // +x towards -z.
  const glm::vec3 axle = glm::inverse(w.GetPose(cart.body).rotation) * (fl.pose.rotation * glm::vec3(1, 0, 0));
  EXPECT_NEAR(axle.z, -std::sin(glm::radians(20.f)), 1e-3f);
}

TEST(Wheels, AnInfiniteBrakeLocksTheWheelAndNaNIsIgnored) {
  PhysicsWorld w;
  testing::StaticMesh(w, testing::FlatGrid(10, 400.f));
  const Cart cart = MakeCart(w, WheelSettings{});
  for (int i = 0; i < 50; ++i) w.Step(kDt);
  w.SetLinearVelocity(cart.body, {0, 0, 15});
  for (int k = 0; k < 4; ++k) w.SetWheelInputs(cart.wheels[k], NAN, INFINITY, NAN);
  for (int i = 0; i < 5; ++i) w.Step(kDt);
  const WheelState st = w.GetWheelState(cart.wheels[0]);
  EXPECT_FLOAT_EQ(st.angularVelocity, 0.f);
  EXPECT_FLOAT_EQ(st.motorTorque, 0.f);
  EXPECT_FLOAT_EQ(st.steerAngle, 0.f);
  EXPECT_GT(st.brakeTorque, 1e8f);
  EXPECT_LT(st.hit.forwardSlip, -0.5f);  // sliding on locked wheels
  for (int i = 0; i < 200; ++i) w.Step(kDt);
  EXPECT_LT(glm::length(w.LinearVelocity(cart.body)), 0.05f);
  EXPECT_TRUE(std::isfinite(w.GetPose(cart.body).position.z));
}

TEST(Wheels, AWheelOffTheGroundIsNotGrounded) {
  PhysicsWorld w;
  const Cart cart = MakeCart(w, WheelSettings{}, {0, 50, 0});
  w.Step(kDt);
  const WheelState st = w.GetWheelState(cart.wheels[0]);
  EXPECT_FALSE(st.grounded);
  EXPECT_FLOAT_EQ(st.compression, 0.f);
}

}  // namespace
}  // namespace physics
