// The frame-rate readout.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "flow/Debugging.h"
#include "gui/GuiSystem.h"

namespace {

struct ReadoutCase {
  float frameSeconds;
  const char* text;
};
class FrameRateReadout : public ::testing::TestWithParam<ReadoutCase> {};

// The smoothed frame time starts at zero and closes in on the fixed frame length over 200 frames,
// so text and value are read only at the end. A 0.0167 s frame is 59.88 frames a second and must
// read as 60. One label a frame gives 200 labels.
TEST_P(FrameRateReadout, SettlesAtTheSteadyRate) {
  engine::World world;
  gui::GuiSystem gui;
  world.AddSystem(&gui);
  auto& readout = world.CreateObject("Debugging").AddComponent<flow::Debugging>();
  readout.useFrameRate = true;
  for (int i = 0; i < 200; ++i) world.Frame(GetParam().frameSeconds);
  EXPECT_EQ(readout.ReadoutText(), GetParam().text);
  EXPECT_NEAR(readout.SmoothedDeltaTime(), GetParam().frameSeconds, 1e-5);
  EXPECT_EQ(readout.LabelsDrawn(), 200);
  // The GUI system is declared after the world and so destroyed before it; it has to leave the
  // world first.
  world.RemoveSystem(&gui);
}
INSTANTIATE_TEST_SUITE_P(Rates, FrameRateReadout,
                         ::testing::Values(ReadoutCase{1.f / 60.f, "FPS (60)"}, ReadoutCase{1.f / 30.f, "FPS (30)"},
                                           ReadoutCase{0.0167f, "FPS (60)"}),
                         [](const ::testing::TestParamInfo<ReadoutCase>& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // decimal point is replaced. Six decimals keep 0.016667 and 0.016700
                           // apart.
                           std::string name =
                               "Frame" + std::to_string(info.param.frameSeconds) + "s";  // Frame0_016667s
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

TEST(FrameRateReadout, DrawsNothingWhenOff) {
  engine::World world;
  auto& readout = world.CreateObject("Debugging").AddComponent<flow::Debugging>();
  for (int i = 0; i < 30; ++i) world.Frame(1.f / 60.f);
  EXPECT_EQ(readout.LabelsDrawn(), 0);
  EXPECT_EQ(readout.SmoothedDeltaTime(), 0.f);
}

// The time scale is zero for all 200 frames, so a readout fed by scaled time would never settle at
// 60.
TEST(FrameRateReadout, TheClockStoppedDoesNotStopTheReadout) {
  engine::World world;
  auto& readout = world.CreateObject("Debugging").AddComponent<flow::Debugging>();
  readout.useFrameRate = true;
  world.GetClock().timeScale = 0;
  for (int i = 0; i < 200; ++i) world.Frame(1.f / 60.f);
  EXPECT_EQ(readout.ReadoutText(), "FPS (60)") << "it reads real frame time";
}

}  // namespace
