// ConvoyHitCounter on two car-sized boxes: a real knock counts once, a nudge and
// the ground the car stands on never count, and a second knock after the cars parted counts again.
#include <gtest/gtest.h>

#include "AICarRig.h"
#include "escort/ConvoyHitCounter.h"

namespace escort::testing {
namespace {

struct Box {
  engine::GameObject* go = nullptr;
  engine::Rigidbody* body = nullptr;
};

Box MakeBox(EscortRig& rig, const std::string& name, glm::vec3 at) {
  Box b;
  b.go = &rig.world.CreateObject(name);
  b.go->GetTransform().SetPosition(at);
  b.body = &b.go->AddComponent<engine::Rigidbody>();
  b.body->SetMass(1500.f);
  auto& box = b.go->AddComponent<engine::BoxCollider>();
  box.SetSize({1.8f, 1.4f, 4.4f});
  box.SetCenter({0.f, 0.7f, 0.f});
  return b;
}

// The car running in glides just above the ground, so its speed is what it meets the other with.
Box Runner(EscortRig& rig, float z) {
  Box b = MakeBox(rig, "Runner", {0.f, 0.1f, z});
  b.body->SetUseGravity(false);
  return b;
}

struct Knock {
  const char* what;
  float speed;  // m/s of the car running into the standing one
  int hits;
};

class ConvoyHits : public ::testing::TestWithParam<Knock> {};

TEST_P(ConvoyHits, CountsAKnockFromAnotherVehicleOnlyAboveTheImpulse) {
  EscortRig rig;
  Box standing = MakeBox(rig, "Standing", {0.f, 0.02f, 0.f});
  auto& counter = standing.go->AddComponent<ConvoyHitCounter>();
  Box runner = Runner(rig, 4.6f);  // 0.2 m between the two
  rig.Run(0.5f);                   // the standing one settles on the ground: no hit from the road
  EXPECT_EQ(counter.Hits(), 0);
  runner.body->SetVelocity({0.f, 0.f, -GetParam().speed});
  rig.Run(2.f);
  EXPECT_EQ(counter.Hits(), GetParam().hits);
  // The nudge did meet the standing car: unhindered it would have glided on to z = 4.3.
  if (GetParam().hits == 0) {
    EXPECT_GT(runner.go->GetTransform().Position().z, 4.35f);
  }
}

INSTANTIATE_TEST_SUITE_P(Knocks, ConvoyHits,
                         ::testing::Values(Knock{"nudge", 0.15f, 0}, Knock{"bump", 2.f, 1}, Knock{"crash", 10.f, 1}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(ConvoyHits, ASecondKnockAfterTheCarsPartedCountsAgain) {
  EscortRig rig;
  Box standing = MakeBox(rig, "Standing", {0.f, 0.02f, 0.f});
  auto& counter = standing.go->AddComponent<ConvoyHitCounter>();
  Box runner = Runner(rig, 6.f);
  rig.Run(0.5f);
  runner.body->SetVelocity({0.f, 0.f, -3.f});
  rig.Run(1.f);
  ASSERT_EQ(counter.Hits(), 1);
  // Apart again, then a second run-in from further off.
  runner.go->GetTransform().SetPosition(standing.go->GetTransform().Position() + glm::vec3(0.f, 0.1f, 8.f));
  runner.body->SetVelocity({0.f, 0.f, 0.f});
  standing.body->SetVelocity({0.f, 0.f, 0.f});
  rig.Run(0.5f);
  runner.body->SetVelocity({0.f, 0.f, -3.f});
  rig.Run(1.5f);
  EXPECT_EQ(counter.Hits(), 2);
}

}  // namespace
}  // namespace escort::testing
