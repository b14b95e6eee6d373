// The rain sound and a new drive: whatever rain the last drive left sounding stops when the next
// drive's sky wakes, so a fresh drive (a restart included) starts dry and quiet.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "audio/AudioServer.h"
#include "audio/Clip.h"
#include "engine/World.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "flow/SoundManager.h"
#include "world/sky/DayNightCycles.h"

namespace world {
namespace {

TEST(DayNightCycles, ANewDriveStopsTheRainSoundOfTheLastOne) {
  audio::ServerOptions options;
  options.backend = audio::BackendKind::Null;
  options.readEnvironment = false;
  options.log = [](std::string_view) {};
  auto server = audio::AudioServer::Create(std::move(options));
  engine::World world;
  engine::AudioSystem audioSystem(world, *server);
  engine::GameObject& object = world.CreateObject("SoundManager");
  std::vector<engine::AudioSource*> sources;
  std::vector<float> samples(8000, 0.f);
  auto clip = std::make_shared<audio::Clip>(audio::Clip::FromFloat(samples, 1, 8000));
  for (int i = 0; i < flow::kSoundSlotCount; ++i) {
    auto& s = object.AddComponent<engine::AudioSource>();
    s.SetClip(clip);
    s.SetLoop(true);
    sources.push_back(&s);
  }
  auto& sound = object.AddComponent<flow::SoundManager>();
  sound.SetSFXOn(1);
  world.Frame(1.f / 60.f);
  engine::AudioSource* rain = sound.Source(flow::SoundSlot::Rain);
  ASSERT_NE(rain, nullptr);

  // The first drive: it rains when the player restarts.
  auto& first = world.CreateObject("DayNightCycles").AddComponent<DayNightCycles>();
  first.StartRainNow();
  for (int i = 0; i < 400 && !first.IsRaining(); ++i) world.Frame(1.f / 60.f);
  ASSERT_TRUE(first.IsRaining());
  ASSERT_TRUE(rain->IsPlaying());

  // The restart: the old drive scene goes, the new one's sky wakes.
  world.Destroy(first.GetGameObject());
  world.Frame(1.f / 60.f);
  auto& second = world.CreateObject("DayNightCycles").AddComponent<DayNightCycles>();
  world.Frame(1.f / 60.f);
  EXPECT_FALSE(second.IsRainyTime());
  EXPECT_FALSE(rain->IsPlaying());

  // Rain left sounding with no sky at all (the old scene went first): the next sky stops it.
  world.Destroy(second.GetGameObject());
  world.Frame(1.f / 60.f);
  sound.PlayRainSound(true);
  world.Frame(1.f / 60.f);
  ASSERT_TRUE(rain->IsPlaying());
  world.CreateObject("DayNightCycles").AddComponent<DayNightCycles>();
  world.Frame(1.f / 60.f);
  EXPECT_FALSE(rain->IsPlaying());
}

}  // namespace
}  // namespace world
