// The brake lamps: off when built, switched as a pair, and (nothing setting the driver's
// stopping and slowing flags) off while the car drives.
#include <gtest/gtest.h>

#include "AICarRig.h"
#include "escort/BrakeLight.h"

namespace escort {
namespace {

using testing::AICar;
using testing::EscortRig;

struct Lamps {
  engine::GameObject* holder;
  engine::GameObject* left;
  engine::GameObject* right;
  engine::GameObject* other;  // a third child, not a lamp
  BrakeLight* light;
};

Lamps AddLamps(EscortRig& rig, AICar& car) {
  Lamps l{};
  // The children exist before the component wakes, as the car model builds them.
  l.holder = &rig.world.CreateObject("BrakeLights", &car.root->GetTransform());
  l.holder->SetActive(false);
  l.left = &rig.world.CreateObject("Lamp L", &l.holder->GetTransform());
  l.right = &rig.world.CreateObject("Lamp R", &l.holder->GetTransform());
  l.other = &rig.world.CreateObject("Reflector", &l.holder->GetTransform());
  l.light = &l.holder->AddComponent<BrakeLight>();
  l.holder->SetActive(true);
  return l;
}

TEST(BrakeLight, StartsOffAndSwitchesBothLamps) {
  EscortRig rig;
  AICar car = rig.Car("Car", {});
  Lamps l = AddLamps(rig, car);
  EXPECT_FALSE(l.left->ActiveSelf());
  EXPECT_FALSE(l.right->ActiveSelf());
  EXPECT_TRUE(l.other->ActiveSelf());
  l.light->BrakeOnOff(true);
  EXPECT_TRUE(l.left->ActiveSelf());
  EXPECT_TRUE(l.right->ActiveSelf());
  EXPECT_TRUE(l.other->ActiveSelf());
  l.light->BrakeOnOff(false);
  EXPECT_FALSE(l.left->ActiveSelf());
  EXPECT_FALSE(l.right->ActiveSelf());
}

TEST(BrakeLight, FollowsTheDriversFlagsOnlyWhileItDrives) {
  EscortRig rig;
  AICar car = rig.Car("Car", {});
  Lamps l = AddLamps(rig, car);
  // Idle driver: the lamps are left as they are.
  l.light->BrakeOnOff(true);
  rig.Run(0.1f);
  EXPECT_TRUE(l.left->ActiveSelf());
  // Driving, even in the close band where it hands the controller its full brake value, the
  // driver reports neither stopping nor slowing, so the lamps go and stay off.
  engine::GameObject& marker = rig.world.CreateObject("Marker");
  marker.GetTransform().SetPosition(car.Position() + glm::vec3(0.f, 0.f, 5.f));
  car.driver->FollowTarget(marker);
  rig.Run(0.5f);
  EXPECT_FLOAT_EQ(car.driver->BrakeValue(), 1.f);
  EXPECT_FALSE(car.driver->IsTargetStopping());
  EXPECT_FALSE(car.driver->IsTargetSlowing());
  EXPECT_FALSE(l.left->ActiveSelf());
  EXPECT_FALSE(l.right->ActiveSelf());
}

}  // namespace
}  // namespace escort
