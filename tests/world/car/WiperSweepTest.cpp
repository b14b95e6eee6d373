// The wiper arm: sweeps while isWiping is set, rests at the end of the sweep once it is cleared,
// and switched on again before that sweep ends it sweeps on rather than snapping back to rest.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "world/car/WiperSweep.h"

namespace world {
namespace {

constexpr float kFrame = 1.f / 60.f;  // s

struct Arm {
  engine::World world;
  WiperSweep* wiper = &world.CreateObject("WiperL").AddComponent<WiperSweep>();
  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5f); ++i) world.Frame(kFrame);
  }
  void Switch(bool on) {  // as the car's equipment does: the flag, and the call only when on
    wiper->isWiping = on;
    if (on) wiper->PlayStopWiper();
  }
};

TEST(WiperSweep, SweepsWhileOnAndRestsAtTheEndOfTheSweepOnceOff) {
  Arm a;
  a.Switch(true);
  a.Run(0.3f);
  EXPECT_TRUE(a.wiper->IsRunning());
  EXPECT_LT(a.wiper->Angle(), -10.f);
  a.Switch(false);
  a.Run(0.2f);
  EXPECT_TRUE(a.wiper->IsRunning());  // finishing its sweep
  a.Run(1.2f);
  EXPECT_FALSE(a.wiper->IsRunning());
  EXPECT_FLOAT_EQ(a.wiper->Angle(), 0.f);
}

TEST(WiperSweep, SwitchedOnAgainMidSweepSweepsOn) {
  Arm a;
  a.Switch(true);
  a.Run(0.4f);
  a.Switch(false);
  a.Run(0.1f);
  const float before = a.wiper->Angle();
  ASSERT_LT(before, -10.f);
  a.Switch(true);
  EXPECT_TRUE(a.wiper->IsRunning());
  EXPECT_FLOAT_EQ(a.wiper->Angle(), before);  // no jump back to rest
  a.Run(3.f);
  EXPECT_TRUE(a.wiper->IsRunning());  // and it keeps going
}

TEST(WiperSweep, ACallWithTheFlagClearStopsItAtRest) {
  Arm a;
  a.Switch(true);
  a.Run(0.3f);
  a.wiper->isWiping = false;
  a.wiper->PlayStopWiper();
  EXPECT_FALSE(a.wiper->IsRunning());
  EXPECT_FLOAT_EQ(a.wiper->Angle(), 0.f);
  a.wiper->PlayStopWiper();  // and does not start it again
  EXPECT_FALSE(a.wiper->IsRunning());
}

}  // namespace
}  // namespace world
