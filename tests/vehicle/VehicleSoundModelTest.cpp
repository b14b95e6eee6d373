/*
 * Checks how a vehicle sound model turns driving state into engine, tyre, wind and impact
 * loudness, with limits taken from the MZ6 tuning rather than written out here. Most tests call
 * Target on a const model and so look at one input on its own. The gear change test advances a
 * model with Step and reads Levels, because there the result depends on time.
 */
#include "vehicle/VehicleSoundModel.h"

#include <gtest/gtest.h>

namespace vehicle {
namespace {

// The dereference relies on MZ6 being built in, as BuiltInTuning gives null for an unknown name.
const VehicleTuning& Car() { return *BuiltInTuning("MZ6"); }

VehicleSoundModel Model() { return VehicleSoundModel(Car().sound, Car().engine); }

TEST(VehicleSoundModel, EnginePitchFollowsTheRevsWithinItsRange) {
  const SoundTuning& s = Car().sound;
  struct Case {
    float rpm;
    float pitch;
  };
  // Pitch is rpm divided by loopRpm, held between minPitch and maxPitch. The 2 and 0.5 rows need a
  // tuning whose limits leave those values unclamped.
  const Case cases[] = {
      {s.loopRpm, 1.f},         {s.loopRpm * 2.f, 2.f},
      {s.loopRpm * 0.5f, 0.5f}, {10.f, s.minPitch},  // never below the floor
      {100000.f, s.maxPitch},                        // nor above the ceiling
  };
  const VehicleSoundModel m = Model();
  for (const Case& c : cases) EXPECT_NEAR(m.Target({c.rpm}).enginePitch, c.pitch, 1e-5f) << c.rpm;
}

TEST(VehicleSoundModel, EngineGetsLouderWithLoadAndRevs) {
  const VehicleSoundModel m = Model();
  const float idle = m.Target({Car().engine.idleRpm, 0.f}).engineVolume;
  const float revving = m.Target({5000.f, 0.f}).engineVolume;
  const float pulling = m.Target({5000.f, 1.f}).engineVolume;
  EXPECT_NEAR(idle, Car().sound.idleVolume, 1e-5f);
  EXPECT_LT(idle, revving);
  EXPECT_LT(revving, pulling);
  EXPECT_LE(pulling, Car().sound.fullVolume + 1e-5f);
}

TEST(VehicleSoundModel, AGearChangeDipsTheEngineAtOnce) {
  VehicleSoundModel m = Model();
  SoundInput in{5500.f, 1.f};
  // One second of steps lets the level settle, so the later comparison to within 0.01 is between
  // two settled levels.
  for (int i = 0; i < 60; ++i) m.Step(in, 1.f / 60.f);
  const float before = m.Levels().engineVolume;
  in.shifting = true;
  in.load = 0.f;
  m.Step(in, 1.f / 60.f);
  // Only one step of 1/60 s has passed, so a slow fade would fail here.
  EXPECT_LT(m.Levels().engineVolume, 0.7f * before);
  in.shifting = false;
  in.load = 1.f;
  for (int i = 0; i < 60; ++i) m.Step(in, 1.f / 60.f);
  EXPECT_NEAR(m.Levels().engineVolume, before, 0.01f) << "and comes back";
}

TEST(VehicleSoundModel, TyresSquealOnlyPastTheSlipThresholdAndWhenMoving) {
  const VehicleSoundModel m = Model();
  const float threshold = Car().sound.skidSlip;
  // The last two values are speed and slip. Slip at 0.9 of the threshold is silent, 1.5 is clearly
  // heard and 5 is capped at full volume.
  EXPECT_FLOAT_EQ(m.Target({1000.f, 0.f, false, 20.f, threshold * 0.9f}).skidVolume, 0.f);
  EXPECT_GT(m.Target({1000.f, 0.f, false, 20.f, threshold * 1.5f}).skidVolume, 0.4f);
  EXPECT_FLOAT_EQ(m.Target({1000.f, 0.f, false, 20.f, threshold * 5.f}).skidVolume, 1.f);
  EXPECT_FLOAT_EQ(m.Target({1000.f, 0.f, false, 0.2f, threshold * 5.f}).skidVolume, 0.f) << "standing still";
}

TEST(VehicleSoundModel, WindRisesWithSpeed) {
  const VehicleSoundModel m = Model();
  const SoundTuning& s = Car().sound;
  EXPECT_FLOAT_EQ(m.Target({1000.f, 0.f, false, s.windSpeed * 0.5f}).windVolume, 0.f);
  const float mid = m.Target({1000.f, 0.f, false, 0.5f * (s.windSpeed + s.windFullSpeed)}).windVolume;
  const float full = m.Target({1000.f, 0.f, false, s.windFullSpeed * 2.f}).windVolume;
  EXPECT_GT(mid, 0.f);
  EXPECT_GT(full, mid);
}

TEST(VehicleSoundModel, ThumpsGrowWithTheImpulseAndIgnoreTouches) {
  const VehicleSoundModel m = Model();
  const float full = Car().sound.thumpImpulse;
  // An impulse of 2% of thumpImpulse counts as a touch, while five times that impulse is capped at
  // 1.
  EXPECT_FLOAT_EQ(m.ThumpVolume(0.02f * full), 0.f);
  EXPECT_GT(m.ThumpVolume(0.3f * full), m.ThumpVolume(0.1f * full));
  EXPECT_FLOAT_EQ(m.ThumpVolume(5.f * full), 1.f);
}

}  // namespace
}  // namespace vehicle
