/*
 * Presses a car's buttons and pedals through a test rig, steps time in fixed frames and compares
 * lamps, sounds, fuel and view angles with expected values. Each test builds its own CarRig, wakes
 * it, then alternates input with frames, since input takes effect when a frame runs. The rig's HUD
 * keeps a history of calls per button, so a test can tell one report on a change from a report per
 * frame. Durations are checked as frame numbers: seconds times 64, rounded up to the frame in
 * which the limit is passed. Whatever must hold at waking, such as preferences, the menu flag or
 * the car's pose, is set before Woken.
 */
#include <array>
#include <cmath>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/StateDump.h"
#include "engine/Transform.h"
#include "input/ControlNames.h"
#include "world/car/CarRig.h"

namespace equip_test {
namespace {

namespace c = input::controls;
namespace light = world::hudcontrol;
using Lit = std::array<bool, 6>;  // L3 L2 L1 R3 R2 R1

// 1/64 s adds up exactly in binary, so the step frames below are exact.
constexpr float kDt = 1.f / 64.f;

// Runs one frame after waking, so the frames a test counts start from a car that has already been
// through its first update.
CarRig& Woken(CarRig& rig) {
  rig.Wake();
  rig.Frame(kDt);
  return rig;
}

// Calls Wake alone, without a frame, so the lamps are judged as binding leaves them and not after
// an update has had the chance to correct them.
TEST(VehicleVisualEffects, BindingPutsEveryLitLampOut) {
  CarRig rig;
  rig.Wake();
  for (const char* lit : {"StroboL1On", "StroboL2On", "StroboL3On", "StroboR1On", "StroboR2On", "StroboR3On", "SeinLOn",
                          "SeinROn", "SpionLOn", "SpionMOn", "SpionROn", "LightOn", "BrakeOn"})
    EXPECT_FALSE(rig.Shown(lit)) << lit;
  for (const char* unlit : {"StroboL1Off", "StroboR3Off", "LightOff", "BrakeOff", "SeinLOff"})
    EXPECT_TRUE(rig.Shown(unlit)) << unlit;
}

// Frames counted from the press of "Sirine" (the press frame is frame 1).
struct StrobeStep {
  // Rows must be in rising frame order, because the test loop moves forward through them and
  // cannot go back.
  int frame;
  int pattern;
  Lit lit;
};

// The frame numbers follow from timers that fire on the first frame past their limit. 0.3 s is
// 19.2 frames, so pattern 0 steps every 20; 0.1 s is 6.4, so pattern 1 steps every 7 (327, 334,
// 341); 0.2 s is 12.8, so pattern 2 steps every 13 (648, 661, 674). Five seconds is exactly 320
// frames and the change comes one later, hence 321, 642 and 963. The step timer runs on across a
// change: 648 is 13 frames after the last step of pattern 1 at 635.
TEST(VehicleVisualEffects, LightBarRunsItsThreePatternsFiveSecondsEach) {
  CarRig rig;
  Woken(rig);
  constexpr Lit kLeft{true, true, true, false, false, false}, kRight{false, false, false, true, true, true};
  constexpr Lit kAll{true, true, true, true, true, true}, kNone{};
  const StrobeStep table[] = {
      {19, 0, kNone},  // nothing before the first 0.3 s step
      {20, 0, kLeft},  // the first step lights the left side
      {39, 0, kLeft},
      {40, 0, kRight},
      {60, 0, kLeft},
      {320, 0, kRight},  // sixteenth step, just before 5 s are over
      {321, 1, kRight},  // pattern 1 from here, its first step 0.1 s after the last
      {327, 1, kNone},
      {334, 1, kAll},
      {341, 1, kNone},
      {635, 1, kNone},
      {642, 2, kNone},  // pattern 2, running light every 0.2 s: lamp 3, 2, 1 on both sides
      {648, 2, {true, false, false, true, false, false}},
      {661, 2, {false, true, false, false, true, false}},
      {674, 2, {false, false, true, false, false, true}},
      {687, 2, {true, false, false, true, false, false}},
      {962, 2, {}},
      {963, 0, {}},  // 16 s: back to pattern 0
  };
  rig.Hold(c::kSirine, true);
  int frame = 0;
  for (const StrobeStep& step : table) {
    while (frame < step.frame) {
      rig.Frame(kDt);
      // Released after a single frame, so the whole run stems from one press and a held button
      // plays no part in it.
      if (++frame == 1) rig.Hold(c::kSirine, false);
    }
    SCOPED_TRACE(::testing::Message() << "frame " << step.frame);
    EXPECT_EQ(rig.effects->SirineIndex(), step.pattern);
    // The lit column of these two rows is a filler and must not be compared.
    if (step.frame == 962 || step.frame == 963) continue;  // only the pattern is checked there
    EXPECT_EQ(rig.effects->StroboLit(), step.lit);
    const bool running = step.pattern == 2;
    // The unlit lamp is the mirror of the lit one, except in the running light where all stay.
    for (size_t i = 0; i < 6; ++i) {
      // Same order as Lit, so index i means the same lamp in both.
      const char* offNames[] = {"StroboL3Off", "StroboL2Off", "StroboL1Off",
                                "StroboR3Off", "StroboR2Off", "StroboR1Off"};
      // Skips the row at frame 19, where no strobe step has run yet. Later rows with no lamp lit
      // are still checked.
      if (step.lit == kNone && !running && step.frame < 20) continue;
      EXPECT_EQ(rig.Shown(offNames[i]), running ? true : !step.lit[i]) << offNames[i];
    }
  }
  // One report for the press; neither the strobe steps nor the pattern changes in 963 frames add
  // another.
  EXPECT_EQ(rig.hud.Calls(light::kSirine), std::vector<bool>{true});
}

TEST(VehicleVisualEffects, LightBarOffPutsLampsOutAndOnAgainContinues) {
  CarRig rig;
  Woken(rig);
  rig.Press(c::kSirine, kDt);
  // Pattern 1 lasts from frame 321 to 641 after the press, so 340 frames land inside it with room
  // on both sides.
  for (int i = 0; i < 340; ++i) rig.Frame(kDt);  // into pattern 1
  ASSERT_EQ(rig.effects->SirineIndex(), 1);
  rig.Press(c::kSirine, kDt);
  EXPECT_FALSE(rig.effects->IsSirine());
  EXPECT_EQ(rig.effects->StroboLit(), Lit{});
  EXPECT_TRUE(rig.Shown("StroboL1Off"));
  EXPECT_TRUE(rig.Shown("StroboR3Off"));
  // 400 frames are more than the 321 a pattern lasts, so a clock still running would have left
  // pattern 1 by now.
  for (int i = 0; i < 400; ++i) rig.Frame(kDt);  // nothing runs while off
  EXPECT_EQ(rig.effects->SirineIndex(), 1);
  EXPECT_EQ(rig.effects->StroboLit(), Lit{});
  rig.Press(c::kSirine, kDt);
  // The pattern resumes where it was put out and does not start over at 0.
  EXPECT_EQ(rig.effects->SirineIndex(), 1);
  EXPECT_EQ(rig.hud.Calls(light::kSirine), (std::vector<bool>{true, false, true}));
  // The light bar's flares follow the night light while it runs.
  rig.SetMoonIntensity(0.8f);
  // Flares 4 and 5 belong to the light bar and get 1.5 times the moon intensity: 0.8 gives 1.2.
  rig.Frame(kDt);
  EXPECT_FLOAT_EQ(rig.flares[4]->brightness, 1.2f);
  EXPECT_FLOAT_EQ(rig.flares[5]->brightness, 1.2f);
  EXPECT_FLOAT_EQ(rig.flares[0]->brightness, 1.f);  // head lamps are off
}

// The three buttons behave differently: the first starts a one-shot, the second sounds while held,
// the third switches its tone on and off. The third is the one shown to raise the traffic flag.
TEST(VehicleVisualEffects, ThreeSirenTonesAndTheTrafficFlag) {
  CarRig rig;
  Woken(rig);
  engine::AudioSource &hiLo = rig.Sound("Sirine1"), &yelp = rig.Sound("Sirine2"), &wail = rig.Sound("Sirine3");
  rig.Press(c::kClaxon1, kDt);
  EXPECT_TRUE(hiLo.IsPlaying());
  EXPECT_FALSE(world::CarDrive::IsSirineOn());  // the one-shot does not make traffic pull over

  rig.Hold(c::kClaxon2, true);
  rig.Frames(3, kDt);
  EXPECT_TRUE(yelp.IsPlaying());
  rig.Hold(c::kClaxon2, false);
  rig.Frame(kDt);
  EXPECT_FALSE(yelp.IsPlaying());

  rig.Press(c::kClaxon3, kDt);
  EXPECT_TRUE(wail.IsPlaying());
  EXPECT_TRUE(world::CarDrive::IsSirineOn());
  // Ten frames without another press show that the tone is latched and does not depend on the
  // button staying down.
  rig.Frames(10, kDt);
  EXPECT_TRUE(wail.IsPlaying());
  rig.Press(c::kClaxon3, kDt);
  EXPECT_FALSE(wail.IsPlaying());
  EXPECT_FALSE(world::CarDrive::IsSirineOn());
  // None of the tones touches the light bar.
  EXPECT_FALSE(rig.effects->IsSirine());
  EXPECT_EQ(rig.effects->StroboLit(), Lit{});
  EXPECT_TRUE(rig.hud.Calls(light::kSirine).empty());
}

TEST(VehicleVisualEffects, SirenFlagGoesThroughTheDriveManagerWhenThere) {
  CarRig rig;
  Woken(rig);
  drive::GameManager& manager = rig.DriveManager();
  rig.Press(c::kClaxon3, kDt);
  EXPECT_TRUE(manager.IsSirineOn());
  EXPECT_FALSE(world::CarDrive::StandInSirineOn());
}

TEST(VehicleVisualEffects, HornSoundsWhileHeld) {
  CarRig rig;
  Woken(rig);
  engine::AudioSource& horn = rig.Sound("Claxon");
  rig.Hold(c::kClaxon, true);
  rig.Frames(5, kDt);
  EXPECT_TRUE(horn.IsPlaying());
  rig.Hold(c::kClaxon, false);
  rig.Frame(kDt);
  EXPECT_FALSE(horn.IsPlaying());
  // Five held frames give a single true: the HUD hears about the change, not about each frame of
  // holding.
  EXPECT_EQ(rig.hud.Calls(light::kClaxon), (std::vector<bool>{true, false}));
}

struct BeamCase {
  // Expected LampIndex after the press: 0 off, 1 low beam, 2 high beam.
  int level;
  bool lightOn;
  float tilt, farClip, fov;
};

// Low beam is tilted down, short and wide; high beam is level, long and narrow. The row for off
// expects the high beam's numbers again, because switching off leaves the projector's shape as it
// was.
TEST(VehicleVisualEffects, HeadLampsCycleOffLowHighOff) {
  CarRig rig;
  Woken(rig);
  rig.SetMoonIntensity(0.25f);
  const BeamCase cases[] = {{1, true, 15.f, 20.f, 90.f}, {2, true, 0.f, 50.f, 70.f}, {0, false, 0.f, 50.f, 70.f}};
  for (const BeamCase& k : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << k.level);
    rig.Press(c::kLight, kDt);
    EXPECT_EQ(rig.effects->LampIndex(), k.level);
    EXPECT_EQ(rig.Shown("LightOn"), k.lightOn);
    EXPECT_EQ(rig.Shown("LightOff"), !k.lightOn);
    engine::Projector& beam = *rig.projectors[0];
    EXPECT_NEAR(beam.GetTransform().LocalEulerAngles().x, k.tilt, 1e-3);
    EXPECT_FLOAT_EQ(beam.farClipPlane, k.farClip);
    EXPECT_FLOAT_EQ(beam.fieldOfView, k.fov);
    if (k.lightOn) {
      // Flares 0 to 3 are the head lamps and follow the moon by the light bar's factor: 0.25 times
      // 1.5 is 0.375.
      for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(rig.flares[static_cast<size_t>(i)]->brightness, 0.375f);
      for (auto* p : rig.projectors) EXPECT_FLOAT_EQ(p->material->GetFloat("_Intensity"), 1.f);
    }
  }
  // The HUD is told on or off, not the level, so going from low to high reports true a second
  // time.
  EXPECT_EQ(rig.hud.Calls(light::kLight), (std::vector<bool>{true, true, false}));
}

// The lamp lights strictly above 0.1: 0.1 itself stays dark and 0.11 lights it. The rows alternate
// between lit and dark, so each has to change the lamp and cannot pass on the state left by the
// one before.
TEST(VehicleVisualEffects, BrakeLampsFollowTheBrakeInput) {
  CarRig rig;
  Woken(rig);
  const std::pair<float, bool> cases[] = {{0.5f, true}, {0.1f, false}, {0.11f, true}, {0.f, false}};
  for (const auto& [brake, lit] : cases) {
    // The brake pedal reaches the car's brake input also with the engine off, as here.
    rig.Axis(c::kBrake, brake);
    rig.Frame(kDt);
    rig.Frame(kDt);  // at least one physics step between
    // Makes sure the pedal value has reached the vehicle first; otherwise a wrong lamp could not
    // be told from an input that never arrived.
    ASSERT_FLOAT_EQ(rig.vehicle->last.brake, brake);
    EXPECT_EQ(rig.Shown("BrakeOn"), lit) << brake;
    EXPECT_EQ(rig.Shown("BrakeOff"), !lit) << brake;
  }
}

// 0.18 s is 11.52 frames, so frames 1 to 11 are lit and 12 is dark. 0.36 s is 23.04 frames, so the
// cycle is over at frame 24 and the lamp lights again at 25.
TEST(VehicleVisualEffects, SignalBlinksPointOneEightOnAndOffWithTicking) {
  CarRig rig;
  Woken(rig);
  rig.Hold(c::kSeinLeft, true);
  rig.Frame(kDt);  // frame 1 of the cycle
  rig.Hold(c::kSeinLeft, false);
  EXPECT_EQ(rig.effects->Signal(), world::SignalState::Left);
  EXPECT_TRUE(rig.Sound("Sein").IsPlaying());
  // Frame 1 has already run, so its state is stored here and the loop goes on from 2.
  std::vector<bool> lit{rig.Shown("SeinLOn")};
  for (int i = 2; i <= 50; ++i) {
    rig.Frame(kDt);
    lit.push_back(rig.Shown("SeinLOn"));
    EXPECT_NE(rig.Shown("SeinLOn"), rig.Shown("SeinLOff"));
    EXPECT_FALSE(rig.Shown("SeinROn"));
  }
  // 0.18 s = 11.5 frames lit, then dark to 0.36 s, one frame more dark, then again.
  for (int f = 1; f <= 50; ++f) {
    // Maps a frame to its place in the 24-frame cycle, counted from 1: frame 12 gives 12 and is
    // dark, frame 25 gives 1 and is lit.
    const int inCycle = (f - 1) % 24 + 1;
    EXPECT_EQ(lit[static_cast<size_t>(f - 1)], inCycle <= 11) << "frame " << f;
  }
  // Blinking on and off through two cycles sends nothing further to the HUD.
  EXPECT_EQ(rig.hud.Calls(light::kSeinL), std::vector<bool>{true});
}

// At most one of left, right and hazard is active. A press on another button replaces the active
// one, and a press on the active one switches it off.
TEST(VehicleVisualEffects, SignalsCancelEachOtherAndHazardOverrides) {
  CarRig rig;
  Woken(rig);
  rig.Press(c::kSeinLeft, kDt);
  rig.Press(c::kSeinRight, kDt);
  EXPECT_EQ(rig.effects->Signal(), world::SignalState::Right);
  EXPECT_FALSE(rig.Shown("SeinLOn"));
  EXPECT_TRUE(rig.Shown("SeinROn"));

  rig.Press(c::kHazard, kDt);
  EXPECT_EQ(rig.effects->Signal(), world::SignalState::Hazard);
  EXPECT_TRUE(rig.Shown("SeinLOn"));
  EXPECT_TRUE(rig.Shown("SeinROn"));
  // Lands between frames 12 and 24 of the blink cycle, its dark part. Both sides share that cycle,
  // so they go dark together.
  rig.Frames(15, kDt);  // both dark together
  EXPECT_FALSE(rig.Shown("SeinLOn"));
  EXPECT_FALSE(rig.Shown("SeinROn"));
  EXPECT_TRUE(rig.Sound("Sein").IsPlaying());

  rig.Press(c::kSeinLeft, kDt);  // hazard off, left on, lamp lit at once
  EXPECT_EQ(rig.effects->Signal(), world::SignalState::Left);
  EXPECT_TRUE(rig.Shown("SeinLOn"));
  EXPECT_FALSE(rig.Shown("SeinROn"));
  EXPECT_TRUE(rig.Sound("Sein").IsPlaying());

  rig.Press(c::kSeinLeft, kDt);  // off: ticking stops
  EXPECT_EQ(rig.effects->Signal(), world::SignalState::Off);
  EXPECT_FALSE(rig.Shown("SeinLOn"));
  EXPECT_TRUE(rig.Shown("SeinLOff"));
  EXPECT_FALSE(rig.Sound("Sein").IsPlaying());
  // Longer than one blink cycle, so a timer left running would have lit the lamp again by now.
  rig.Frames(30, kDt);
  EXPECT_FALSE(rig.Sound("Sein").IsPlaying());
  EXPECT_FALSE(rig.Shown("SeinLOn"));

  // The HUD hears about the pressed button alone. Left gets no false when right or hazard takes
  // over, and right and hazard get none when they are replaced.
  EXPECT_EQ(rig.hud.Calls(light::kSeinL), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(rig.hud.Calls(light::kSeinR), std::vector<bool>{true});
  EXPECT_EQ(rig.hud.Calls(light::kHazard), std::vector<bool>{true});

  rig.Press(c::kHazard, kDt);
  rig.Press(c::kHazard, kDt);
  EXPECT_EQ(rig.effects->Signal(), world::SignalState::Off);
  EXPECT_FALSE(rig.Sound("Sein").IsPlaying());
}

struct FuelCase {
  const char* name;
  float speed;  // m/s
  float gas, brake;
  // Expected burn is 0.004 litres per second for each m/s of speed, whichever the direction, and
  // at most 1: 25 m/s gives 0.1, while 400 m/s would give 1.6 and is capped.
  float litresPerSecond;
};

TEST(VehicleVisualEffects, FuelBurnsBySpeedWhileAPedalIsPressed) {
  const FuelCase cases[] = {
      {"90 km/h accelerating", 25.f, 1.f, 0.f, 0.1f},
      {"18 km/h reversing", -5.f, 0.f, 1.f, 0.02f},
      {"braking only", 10.f, 0.f, 0.5f, 0.04f},
      {"standing", 0.f, 1.f, 0.f, 0.f},
      {"coasting", 25.f, 0.f, 0.f, 0.f},
      {"capped at 1 l/s", 400.f, 1.f, 0.f, 1.f},
  };
  for (const FuelCase& k : cases) {
    SCOPED_TRACE(k.name);
    // A new car per case, so that fuel, speed and pedals do not carry over.
    CarRig rig;
    Woken(rig);
    rig.vehicle->speed = k.speed;
    rig.Axis(c::kGas, k.gas);
    rig.Axis(c::kBrake, k.brake);
    // Lets the pedal values arrive before the fuel level is noted, so the measured second is burnt
    // at a steady rate.
    rig.Frames(4, kDt);
    const float before = rig.data->GetFuel();
    const int meters = rig.hud.fuelmeters;
    rig.Frames(64, kDt);  // one second
    EXPECT_NEAR(before - rig.data->GetFuel(), k.litresPerSecond, 1e-4);
    // The gauge is refreshed once per frame while a pedal is pressed, even at a stand where the
    // burn is zero, and not at all when coasting.
    EXPECT_EQ(rig.hud.fuelmeters - meters, k.gas > 0.f || k.brake > 0.f ? 64 : 0);
  }
}

// The level must stop at zero and not go negative, and with an empty tank the gauge gets no
// refresh although the pedal is down.
TEST(VehicleVisualEffects, EmptyTankBurnsNothing) {
  CarRig rig;
  Woken(rig);
  rig.data->SetFuel(0.f);
  rig.vehicle->speed = 25.f;
  rig.Axis(c::kGas, 1.f);
  rig.Frames(20, kDt);
  EXPECT_FLOAT_EQ(rig.data->GetFuel(), 0.f);
  EXPECT_EQ(rig.hud.fuelmeters, 0);
}

TEST(VehicleVisualEffects, MirrorsOnlyInDriverSeatViewAndFlaresEverywhereElse) {
  CarRig rig;
  Woken(rig);
  // Index 1 is the driver's seat. Going on to 2 also proves that leaving the seat hides the
  // mirrors and brings the flares back.
  for (int index = 0; index < 5; ++index) {
    SCOPED_TRACE(::testing::Message() << "camera " << index);
    rig.effects->ShowHideMirror(index);
    const bool seat = index == 1;
    for (const char* m : {"SpionLOn", "SpionMOn", "SpionROn"}) EXPECT_EQ(rig.Shown(m), seat) << m;
    for (auto* f : rig.flares) EXPECT_EQ(f->Enabled(), !seat);
  }
}

TEST(VehicleVisualEffects, SpionButtonFlipsTheMirrors) {
  CarRig rig;
  Woken(rig);
  rig.Press(c::kSpion, kDt);
  EXPECT_TRUE(rig.Shown("SpionLOn"));
  EXPECT_TRUE(rig.Shown("SpionROn"));
  rig.Press(c::kSpion, kDt);
  EXPECT_FALSE(rig.Shown("SpionMOn"));
  EXPECT_EQ(rig.hud.Calls(light::kSpion), (std::vector<bool>{true, false}));
}

// Switching off clears the flag without a second call, so plays stays at 1 and the arm can finish
// its sweep by itself.
TEST(VehicleVisualEffects, WipersStartOnBothAndStopByClearingTheFlag) {
  CarRig rig;
  Woken(rig);
  rig.Press(c::kWiper, kDt);
  EXPECT_TRUE(rig.effects->IsWiper());
  for (auto* w : rig.wipers) {
    EXPECT_TRUE(w->isWiping);
    EXPECT_EQ(w->plays, 1);
  }
  rig.Press(c::kWiper, kDt);
  for (auto* w : rig.wipers) {
    EXPECT_FALSE(w->isWiping);
    EXPECT_EQ(w->plays, 1);
  }
  EXPECT_EQ(rig.hud.Calls(light::kWiper), (std::vector<bool>{true, false}));
}

// While the engine runs, the HUD is told in each frame whether to show the starter button: true at
// a stand, false when moving. With the engine off or the HUD hidden it gets no such call.
TEST(VehicleVisualEffects, StarterTogglesTheEngineAndOffersTheButtonOnlyAtAStand) {
  CarRig rig;
  Woken(rig);
  rig.Frames(3, kDt);
  EXPECT_TRUE(rig.hud.starterButton.empty());  // engine off: no offer either way
  rig.Press(c::kStarter, kDt);
  EXPECT_TRUE(world::CarDrive::IsCarStarting());
  EXPECT_EQ(rig.hud.Calls(light::kStarter), std::vector<bool>{true});
  ASSERT_FALSE(rig.hud.starterButton.empty());
  for (bool shown : rig.hud.starterButton) EXPECT_TRUE(shown);  // asked every frame at a stand
  rig.vehicle->speed = 5.f;
  rig.Frame(kDt);
  EXPECT_EQ(rig.hud.starterButton.back(), false);
  rig.vehicle->speed = 0.f;
  rig.hud.hiding = true;
  const size_t calls = rig.hud.starterButton.size();
  rig.Frame(kDt);
  EXPECT_EQ(rig.hud.starterButton.size(), calls);  // the hidden HUD is not asked
  // The starter itself still works while the HUD is hidden.
  rig.Press(c::kStarter, kDt);
  EXPECT_FALSE(world::CarDrive::IsCarStarting());
  EXPECT_EQ(rig.hud.Calls(light::kStarter), (std::vector<bool>{true, false}));
}

TEST(VehicleVisualEffects, ResetButtonTogglesTheResetPanel) {
  CarRig rig;
  Woken(rig);
  rig.Press(c::kReset, kDt);
  rig.Press(c::kReset, kDt);
  EXPECT_EQ(rig.hud.resetPanels, 2);
}

// Brings an angle into -180 to 180, so that 270 and -90 compare as equal; a plain comparison would
// fail when the same rotation is read back a full turn away.
float WrapDegrees(float d) { return std::remainder(d, 360.f); }

// The expected range falls by 21.6 degrees per point of sensitivity: 2880 at 0, 2880 - 1080 = 1800
// at 50, 720 at 100. The preference is set before waking.
TEST(VehicleVisualEffects, SteeringWheelRangeFromSensitivity) {
  const std::pair<int, float> cases[] = {{100, 720.f}, {50, 1800.f}, {0, 2880.f}};
  for (const auto& [sensitivity, degrees] : cases) {
    CarRig rig;
    rig.prefs.SetInt("Sensitivity", sensitivity);
    Woken(rig);
    EXPECT_FLOAT_EQ(rig.effects->SteerDegree(), degrees) << sensitivity;
  }
  CarRig rig;
  Woken(rig);
  rig.vehicle->maxSteer = 40.f;
  rig.vehicle->steerAngle = 10.f;  // a quarter of full lock: a quarter of 360 degrees
  rig.Frame(kDt);
  // The wheel turns against the sign of the steering angle: 10 / 40 times 360 is 90, seen as -90
  // about z.
  EXPECT_NEAR(WrapDegrees(rig.Child("Steer").GetTransform().LocalEulerAngles().z), -90.f, 1e-2);
  // With no steering lock there is nothing to divide by, and the wheel must return to its centre
  // and not become NaN.
  rig.vehicle->maxSteer = 0.f;
  rig.Frame(kDt);
  EXPECT_NEAR(WrapDegrees(rig.Child("Steer").GetTransform().LocalEulerAngles().z), 0.f, 1e-2);
}

TEST(VehicleVisualEffects, DriverSeatLookAroundFollowsTheFingerAndReturns) {
  CarRig rig;
  Woken(rig);
  rig.SetDriverSeatView(true);
  input::Input::HandleEvent(platform::TouchEvent{platform::TouchEvent::Phase::Began, 1, 100.f, 100.f});
  rig.Axis(c::kTouchX, 20.f);
  rig.Frames(3, kDt);
  // The axis is added up once per frame without scaling by time: 3 frames of 20 make 60.
  EXPECT_FLOAT_EQ(rig.effects->OrbitViewX(), 60.f);
  // 400 frames are 6.25 s, enough for the head to settle within the half degree allowed below.
  for (int i = 0; i < 400; ++i) rig.Frame(kDt);
  // The head turns toward the 45 degree limit.
  EXPECT_NEAR(WrapDegrees(rig.Child("DriverView").GetTransform().LocalEulerAngles().y), 45.f, 0.5);
  input::Input::HandleEvent(platform::TouchEvent{platform::TouchEvent::Phase::Ended, 1, 100.f, 100.f});
  rig.Axis(c::kTouchX, 0.f);
  for (int i = 0; i < 400; ++i) rig.Frame(kDt);
  EXPECT_FLOAT_EQ(rig.effects->OrbitViewX(), 0.f);
  EXPECT_NEAR(WrapDegrees(rig.Child("DriverView").GetTransform().LocalEulerAngles().y), 0.f, 0.5);

  // Without a finger, the look keys or stick turn the head while held.
  rig.Axis(c::kTouchX, -2.f);
  rig.Frames(10, kDt);
  EXPECT_FLOAT_EQ(rig.effects->OrbitViewX(), -20.f);
  rig.Axis(c::kTouchX, 0.f);
  rig.Frame(kDt);
  // Letting go of the keys clears the offset within one frame.
  EXPECT_FLOAT_EQ(rig.effects->OrbitViewX(), 0.f);
  // Outside the driver's seat nothing turns.
  rig.SetDriverSeatView(false);
  rig.Axis(c::kTouchX, 5.f);
  rig.Frames(3, kDt);
  EXPECT_FLOAT_EQ(rig.effects->OrbitViewX(), 0.f);
}

// The view's own pitch of 5 degrees must survive, while the car's yaw of 90 and roll of 8 must not
// leak in, as they would if the rest pose were taken in world space.
TEST(VehicleVisualEffects, LookAroundIsRelativeToTheCarWhateverWayItWasCreated) {
  CarRig rig;
  rig.car->GetTransform().SetLocalEulerAngles({0.f, 90.f, 8.f});  // created turned and on a slope
  rig.Child("DriverView").GetTransform().SetLocalEulerAngles({5.f, 0.f, 0.f});
  Woken(rig);
  rig.SetDriverSeatView(true);
  for (int i = 0; i < 400; ++i) rig.Frame(kDt);  // no finger: the head rests at its own pose
  const glm::vec3 e = rig.Child("DriverView").GetTransform().LocalEulerAngles();
  EXPECT_NEAR(WrapDegrees(e.x), 5.f, 0.1);
  EXPECT_NEAR(WrapDegrees(e.y), 0.f, 0.1);
  EXPECT_NEAR(WrapDegrees(e.z), 0.f, 0.1);
}

TEST(VehicleVisualEffects, GarageCarSkipsTheFrameButTakesSkins) {
  CarRig rig;
  // Set before waking, so the car never runs a frame as a driven one.
  rig.effects->isForMainMenu = true;
  Woken(rig);
  rig.Press(c::kSirine, kDt);
  rig.Press(c::kLight, kDt);
  rig.Frames(30, kDt);
  EXPECT_FALSE(rig.effects->IsSirine());
  EXPECT_EQ(rig.effects->LampIndex(), 0);
  EXPECT_TRUE(rig.hud.Calls(light::kSirine).empty());
  EXPECT_TRUE(rig.hud.Calls(light::kLight).empty());
  auto skin = std::make_shared<render::Texture>(4, 4);
  rig.effects->ChangeSkin(skin);
  EXPECT_EQ(rig.Child("Body").GetComponent<engine::MeshRenderer>()->SharedMaterial()->mainTexture(), skin);
  // A car in the garage does not report itself as the player.
  EXPECT_FALSE(engine::StateDump::Collect().contains("player"));
}

TEST(VehicleVisualEffects, StateDumpReportsTheEquipment) {
  CarRig rig;
  Woken(rig);
  rig.Press(c::kStarter, kDt);
  rig.Press(c::kSirine, kDt);
  rig.Press(c::kLight, kDt);
  rig.Press(c::kHazard, kDt);
  rig.Press(c::kWiper, kDt);
  rig.Press(c::kForwardReverse, kDt);
  // Copies the entry, because the collected dump is a temporary that is gone after this statement.
  const nlohmann::json player = engine::StateDump::Collect().at("player");
  EXPECT_EQ(player.at("engineOn"), true);
  EXPECT_EQ(player.at("sirineOn"), true);
  // The few frames since the press are far from the 321 that pattern 0 lasts.
  EXPECT_EQ(player.at("sirenIndex"), 0);
  EXPECT_EQ(player.at("lampLevel"), 1);
  EXPECT_EQ(player.at("signal"), "hazard");
  EXPECT_EQ(player.at("wiperOn"), true);
  EXPECT_EQ(player.at("reverse"), true);
  // Still exactly the starting amount, as no pedal was pressed.
  EXPECT_FLOAT_EQ(player.at("fuelLitres").get<float>(), 20.f);
  // The dump entry must go away with the car, or a later Collect would reach into a destroyed
  // component.
  rig.car->GetWorld().DestroyImmediate(*rig.car);
  EXPECT_FALSE(engine::StateDump::Collect().contains("player"));
}

// Presses the equipment buttons on a rig built without the parts they drive. The switches still
// change state, so missing lamps, sounds and wipers are passed over without blocking the logic.
TEST(VehicleVisualEffects, CarModelWithoutPartsDrivesOnWithoutEffects) {
  CarRig rig(true, false);
  Woken(rig);
  for (auto name : {c::kSirine, c::kClaxon1, c::kClaxon3, c::kLight, c::kSeinLeft, c::kHazard, c::kWiper, c::kSpion,
                    c::kStarter, c::kReset})
    rig.Press(name, kDt);
  rig.Hold(c::kClaxon, true);
  rig.Hold(c::kClaxon2, true);
  // Long enough for five strobe steps of 20 frames, so the timed effects also run without their
  // lamps.
  rig.Frames(100, kDt);
  EXPECT_TRUE(rig.effects->IsSirine());
  EXPECT_EQ(rig.effects->LampIndex(), 1);
}

}  // namespace
}  // namespace equip_test
