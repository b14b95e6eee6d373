// The real game binary, headless: into a free drive, the pedals before and after the engine is
// started, driving, signals, siren and light bar, braking, hazard lights, and what the state
// dump's player section says at each point.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/FileSystem.h"
#include "platform/GameProcess.h"
#include "platform/TempFolder.h"

namespace {

using nlohmann::json;
using testing_support::TempFolder;

using testing_support::GameRun;
using testing_support::ReadJson;
using testing_support::RunGame;

// Distance over the ground between two dumps, from the x and z positions. Height, at index 1, is
// left out, so a car that only rises or sinks has not moved. A change of 3 in x and 4 in z gives
// 5.
float Distance(const json& a, const json& b) {
  const json &p = a["drive"]["position"], &q = b["drive"]["position"];
  const float dx = p[0].get<float>() - q[0].get<float>(), dz = p[2].get<float>() - q[2].get<float>();
  return std::sqrt(dx * dx + dz * dz);
}

// The speed comes from the HUD text, so these checks cover the display too. stoi reads the leading
// whole number and ignores what follows it, but throws if the text does not begin with a number.
int SpeedKmh(const json& dump) { return std::stoi(dump["hud"]["SpeedText"].get<std::string>()); }

// One script plays the whole drive in a separate process and leaves a dump at each stage; the
// checks run after it has ended. Each stage builds on the state left by the one before, so moving
// a script line can change the meaning of later dumps.
TEST(EquipmentDrive, StartDriveSignalSirenBrakeAndCheckTheDump) {
  TempFolder dir;
  // The until lines hold the script back until the menu, the scene and the loading screen are
  // ready, as later input would otherwise come too early. Gas is pressed once with the engine off
  // and released before the starter, so the two dumps around it show the pedal's effect alone.
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "drive.txt",
                                        "until /activeScene == \"Main Menu\" 10\n"
                                        "tap \"Play\"\n"
                                        "tap \"Free Mode\"\n"
                                        "tap \"Free Drive\"\n"
                                        "until /activeScene == \"Escort Mode\" 10\n"
                                        "until /loading/visible == false 600\n"
                                        "wait 1\n"
                                        "dump start.json\n"
                                        "expect /player/engineOn == false\n"
                                        "expect /player/signal == off\n"
                                        "axis Gas 1\n"
                                        "wait 1.5\n"
                                        "dump engine-off.json\n"
                                        "axis Gas 0\n"
                                        "press Starter\n"
                                        "until /player/engineOn == true 3\n"
                                        "wait 1\n"
                                        "axis Gas 1\n"
                                        "wait 4\n"
                                        "dump driving.json\n"
                                        "press SeinLeft\n"
                                        "frames 2\n"
                                        "expect /player/signal == left\n"
                                        "press Claxon3\n"
                                        "press Sirine\n"
                                        "press Light\n"
                                        "frames 2\n"
                                        "expect /player/isSirineOn == true\n"
                                        "expect /player/sirineOn == true\n"
                                        "expect /player/lampLevel == 1\n"
                                        "dump signalled.json\n"
                                        "axis Gas 0\n"
                                        "axis Brake 1\n"
                                        "wait 1.5\n"
                                        "dump braking.json\n"
                                        "axis Brake 0\n"
                                        "press Hazard\n"
                                        "press FR\n"
                                        "frames 2\n"
                                        "dump end.json\n")
                  .IsOk());
  GameRun run = RunGame(dir, {"--headless", "--fixed-step", "--data-dir", dir / "data", "--script", "drive.txt"});
  // Checked before any dump is read, since a run that stopped early would not have written them
  // all. The game's error output is shown on failure.
  ASSERT_EQ(run.exitCode, 0) << run.err;

  const json start = ReadJson(dir / "start.json"), off = ReadJson(dir / "engine-off.json");
  const json driving = ReadJson(dir / "driving.json"), signalled = ReadJson(dir / "signalled.json");
  const json braking = ReadJson(dir / "braking.json"), end = ReadJson(dir / "end.json");

  // Engine off: the gas pedal moves nothing and burns nothing.
  EXPECT_FLOAT_EQ(start["player"]["fuelLitres"].get<float>(), 20.f);
  // The half unit allows for slight movement that does not come from the pedal.
  EXPECT_LT(Distance(start, off), 0.5f);
  EXPECT_FLOAT_EQ(off["player"]["fuelLitres"].get<float>(), 20.f);

  // Started and driven: moving, burning fuel by speed.
  EXPECT_EQ(driving["player"]["engineOn"], true);
  // Measured from the engine-off dump, so the distance covers only what was driven after the
  // starter was pressed.
  EXPECT_GT(Distance(off, driving), 15.f);
  EXPECT_GT(SpeedKmh(driving), 25);
  // The tank was checked to hold 20 litres before the start, so the difference is what this drive
  // used. At a speed value of 45 the rate is 45 / 900 = 0.05 litres a second, or 0.2 litres over
  // four seconds, well inside both limits.
  const float burnt = 20.f - driving["player"]["fuelLitres"].get<float>();
  EXPECT_GT(burnt, 0.02f);
  EXPECT_LT(burnt, 0.5f);  // at most speed/900 l/s over a few seconds

  // The left signal was set before the horn, siren and light presses, so this also shows that they
  // do not cancel it.
  EXPECT_EQ(signalled["player"]["signal"], "left");
  EXPECT_EQ(signalled["player"]["isSirineOn"], true);
  EXPECT_EQ(signalled["drive"]["sirineOn"], true);  // the drive manager's flag, read by traffic
  EXPECT_EQ(signalled["player"]["sirineOn"], true);

  // Braking slows the car down.
  EXPECT_LT(SpeedKmh(braking), SpeedKmh(signalled) - 10);

  // Hazard replaces the left signal; the gear toggle shows in the dump.
  EXPECT_EQ(end["player"]["signal"], "hazard");
  EXPECT_EQ(end["player"]["reverse"], true);
  // Light was pressed once and Wiper not at all, so the lamps stay at the first level and the
  // wipers stay off through the other presses.
  EXPECT_EQ(end["player"]["lampLevel"], 1);
  EXPECT_EQ(end["player"]["wiperOn"], false);
  EXPECT_LT(end["player"]["fuelLitres"].get<float>(), driving["player"]["fuelLitres"].get<float>());
}

// The starter switched off at speed with the gas still held and the wheel turned: the car is
// told no throttle and no steering from then on and rolls out, and its brake still stops it.
TEST(EquipmentDrive, EngineSwitchedOffWhileTheGasIsHeldCoastsAndStillBrakes) {
  TempFolder dir;
  // The script never lets go of Gas or Horizontal after setting them. Zero throttle and steering
  // in the later dumps must therefore come from the engine being off, not from released controls.
  // Two frames pass between a change and its dump so that the new input can reach the car.
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "drive.txt",
                                        "until /activeScene == \"Main Menu\" 10\n"
                                        "tap \"Play\"\n"
                                        "tap \"Free Mode\"\n"
                                        "tap \"Free Drive\"\n"
                                        "until /activeScene == \"Escort Mode\" 10\n"
                                        "until /loading/visible == false 600\n"
                                        "wait 1\n"
                                        "press Starter\n"
                                        "until /player/engineOn == true 3\n"
                                        "wait 1\n"
                                        "axis Gas 1\n"
                                        "wait 4\n"
                                        "axis Horizontal 0.3\n"
                                        "frames 2\n"
                                        "dump running.json\n"
                                        "press Starter\n"
                                        "until /player/engineOn == false 3\n"
                                        "frames 2\n"
                                        "dump switched-off.json\n"
                                        "wait 2\n"
                                        "dump coasting.json\n"
                                        "axis Brake 1\n"
                                        "wait 2\n"
                                        "dump braked.json\n")
                  .IsOk());
  GameRun run = RunGame(dir, {"--headless", "--fixed-step", "--data-dir", dir / "data", "--script", "drive.txt"});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  const json running = ReadJson(dir / "running.json"), off = ReadJson(dir / "switched-off.json");
  const json coasting = ReadJson(dir / "coasting.json"), braked = ReadJson(dir / "braked.json");

  // The baseline: with the engine running both inputs reach the car unchanged. Without it, the
  // zeros below could also mean that the script's axes had no effect at all.
  EXPECT_FLOAT_EQ(running["player"]["throttleInput"].get<float>(), 1.f);
  EXPECT_FLOAT_EQ(running["player"]["steerInput"].get<float>(), 0.3f);
  // Stops the test if the car is slow, because the checks below need speed to lose, first by
  // rolling and then by more than 10 km/h under the brake.
  ASSERT_GT(SpeedKmh(running), 25);

  EXPECT_EQ(off["player"]["engineOn"], false);
  EXPECT_FLOAT_EQ(off["player"]["throttleInput"].get<float>(), 0.f);
  EXPECT_FLOAT_EQ(off["player"]["steerInput"].get<float>(), 0.f);
  // Two seconds after the switch-off the throttle is still zero, so the held pedal does not creep
  // back in.
  EXPECT_FLOAT_EQ(coasting["player"]["throttleInput"].get<float>(), 0.f);
  EXPECT_LT(SpeedKmh(coasting), SpeedKmh(running)) << "rolling out with the gas still held";

  // The brake passes through at full strength while the gas stays cut, so the stopped engine
  // blocks only part of the input.
  EXPECT_FLOAT_EQ(braked["player"]["brakeInput"].get<float>(), 1.f);
  EXPECT_FLOAT_EQ(braked["player"]["throttleInput"].get<float>(), 0.f);
  // The speeds are whole numbers, so a car coasting at 40 must be down to 29 or less. Comparing
  // with the coasting dump, not the running one, keeps the speed lost by rolling out of the
  // brake's share.
  EXPECT_LT(SpeedKmh(braked), SpeedKmh(coasting) - 10);
}

}  // namespace
