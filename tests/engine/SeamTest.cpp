// The instance slot of a seam interface: who registered last answers, a destroyed component
// stops answering at once, and only the holder empties the slot.
#include <gtest/gtest.h>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Seam.h"
#include "engine/World.h"

namespace {

class IPing : public engine::Seam<IPing> {
 public:
  virtual int Ping() = 0;

 protected:
  ~IPing() = default;
};

class PingComponent : public engine::Component, public IPing {
 public:
  int answer = 0;
  int Ping() override { return answer; }
};

class PingFake final : public IPing {
 public:
  explicit PingFake(int a) : answer(a) {}
  int answer;
  int Ping() override { return answer; }
};

TEST(Seam, EmptyUntilRegisteredAndTheLastToRegisterAnswers) {
  EXPECT_EQ(IPing::Instance(), nullptr);
  PingFake first(1), second(2);
  IPing::Register(first);
  ASSERT_NE(IPing::Instance(), nullptr);
  EXPECT_EQ(IPing::Instance()->Ping(), 1);
  IPing::Register(second);
  EXPECT_EQ(IPing::Instance()->Ping(), 2);
  // The one that lost the slot going away leaves the newer registration alone.
  IPing::Unregister(first);
  EXPECT_EQ(IPing::Instance(), &second);
  IPing::Unregister(second);
  EXPECT_EQ(IPing::Instance(), nullptr);
}

TEST(Seam, DestroyedComponentStopsAnsweringWithoutUnregistering) {
  engine::World world;
  engine::GameObject& go = world.CreateObject("Pinger");
  auto& ping = go.AddComponent<PingComponent>();
  ping.answer = 7;
  IPing::Register(ping);
  EXPECT_EQ(IPing::Instance(), static_cast<IPing*>(&ping));
  EXPECT_EQ(IPing::Instance()->Ping(), 7);
  world.DestroyImmediate(go);
  EXPECT_EQ(IPing::Instance(), nullptr);
  // A plain object registered afterwards is not taken for the dead component.
  PingFake fake(3);
  IPing::Register(fake);
  EXPECT_EQ(IPing::Instance()->Ping(), 3);
  IPing::Unregister(fake);
}

}  // namespace
