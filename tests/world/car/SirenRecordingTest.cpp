// The three siren tones of the police car, as a player hears them: the car's equipment plays
// them on the car's own audio sources, the null audio device records the mix into a WAV file,
// and the pitch of the recording is tracked over time.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/AudioServer.h"
#include "audio/Wav.h"
#include "content/cars/PoliceCars.h"
#include "engine/Extension.h"
#include "engine/World.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "flow/Prefs.h"
#include "input/ControlNames.h"
#include "input/Input.h"
#include "platform/Preferences.h"
#include "platform/TempFolder.h"
#include "world/car/CarDrive.h"
#include "world/car/PoliceCarEquipment.h"

namespace {

namespace c = input::controls;
constexpr int kRate = 22050;          // Hz of the recording
constexpr float kFrame = 1.f / 60.f;  // s

// Pitch (Hz) every 10 ms from a normalised autocorrelation over 30 ms windows, searched between
// 450 and 2000 Hz; 0 where the window is silent.
std::vector<float> PitchTrack(const audio::Clip& clip) {
  std::vector<float> mono(clip.FrameCount());
  for (size_t i = 0; i < mono.size(); ++i) {
    float sum = 0.f;
    for (int ch = 0; ch < clip.channels; ++ch)
      sum += clip.samples[i * static_cast<size_t>(clip.channels) + static_cast<size_t>(ch)];
    mono[i] = sum / static_cast<float>(clip.channels);
  }
  const int window = clip.sampleRate * 30 / 1000, hop = clip.sampleRate / 100;
  const int minLag = clip.sampleRate / 2000, maxLag = clip.sampleRate / 450;
  std::vector<float> track;
  for (size_t start = 0; start + static_cast<size_t>(window + maxLag) < mono.size();
       start += static_cast<size_t>(hop)) {
    const float* x = &mono[start];
    double energy = 0.0;
    for (int i = 0; i < window; ++i) energy += double(x[i]) * x[i];
    if (energy / window < 1e-5) {
      track.push_back(0.f);
      continue;
    }
    std::vector<double> r(static_cast<size_t>(maxLag + 2), 0.0);
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag) {
      double s = 0.0, e2 = 0.0;
      for (int i = 0; i < window; ++i) {
        s += double(x[i]) * x[i + lag];
        e2 += double(x[i + lag]) * x[i + lag];
      }
      r[static_cast<size_t>(lag)] = s / std::sqrt(energy * e2 + 1e-12);
    }
    // The first strong peak is the fundamental (a later one may be an octave below).
    double best = 0.0;
    for (int lag = minLag; lag <= maxLag; ++lag) best = std::max(best, r[static_cast<size_t>(lag)]);
    int pick = maxLag;
    for (int lag = minLag; lag <= maxLag; ++lag) {
      const double v = r[static_cast<size_t>(lag)];
      if (v >= 0.9 * best && v >= r[static_cast<size_t>(lag - 1)] && v >= r[static_cast<size_t>(lag + 1)]) {
        pick = lag;
        break;
      }
    }
    const double a = r[static_cast<size_t>(pick - 1)], b = r[static_cast<size_t>(pick)],
                 cc = r[static_cast<size_t>(pick + 1)];
    const double den = a - 2.0 * b + cc;
    const double shift = std::fabs(den) > 1e-12 ? 0.5 * (a - cc) / den : 0.0;
    track.push_back(static_cast<float>(clip.sampleRate / (pick + std::clamp(shift, -0.5, 0.5))));
  }
  return track;
}

struct Recorded {
  std::vector<float> pitch;  // Hz every 10 ms; 0 while silent
  float Min() const {
    float m = 1e9f;
    for (float p : pitch)
      if (p > 0.f) m = std::min(m, p);
    return m;
  }
  float Max() const { return *std::max_element(pitch.begin(), pitch.end()); }
  // Seconds between successive rising crossings of `level`, away from the windows cut by the
  // start and stop of the sound.
  std::vector<float> Periods(float level) const {
    std::vector<float> crossings;
    for (size_t i = 2; i + 3 < pitch.size(); ++i) {
      const bool voiced = pitch[i - 2] > 0.f && pitch[i + 3] > 0.f;
      if (voiced && pitch[i - 1] < level && pitch[i] >= level) crossings.push_back(0.01f * static_cast<float>(i));
    }
    std::vector<float> periods;
    for (size_t i = 1; i < crossings.size(); ++i) periods.push_back(crossings[i] - crossings[i - 1]);
    return periods;
  }
};

class SirenRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    flow::Prefs::UseStore(&prefs);
    input::Input::Reset();
    world::CarDrive::ResetStandIns();
    audio::ServerOptions options;
    options.backend = audio::BackendKind::Null;
    options.readEnvironment = false;
    options.log = [](std::string_view) {};
    server = audio::AudioServer::Create(std::move(options));
    audioSystem = std::make_unique<engine::AudioSystem>(*world, *server);
    world->CreateObject("Listener").AddComponent<engine::AudioListener>();
    engine::GameObject& car = content::cars::BuildPoliceCar(*world, 0, nullptr);
    world::EquipPoliceCar(car);
    // Only the equipment is heard: the engine, tyres and wind stay quiet.
    for (std::string_view name : {"EngineSound", "SkidSound", "WindSound", "CrashSound"})
      if (auto* s = engine::Extension::FindComponentInChildren<engine::AudioSource>(car, name)) s->SetEnabled(false);
    Frame();
  }
  void TearDown() override {
    audioSystem.reset();
    world.reset();
    input::Input::Reset();
    world::CarDrive::ResetStandIns();
    flow::Prefs::UseStore(nullptr);
  }
  void Frame() {
    input::Input::BeginFrame(kFrame);
    world->Frame(kFrame);
  }
  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) Frame();
  }
  void Tap(std::string_view button) {
    input::Input::SetButtonFromScript(button, true);
    Frame();
    input::Input::SetButtonFromScript(button, false);
  }
  // Records what plays while `play` runs.
  template <class F>
  Recorded Record(const std::string& name, F&& play) {
    const std::string path = dir / (name + ".wav");
    EXPECT_TRUE(server->StartRecording(path, kRate));
    play();
    EXPECT_TRUE(server->StopRecording());
    std::string error;
    auto clip = audio::ReadWavFile(path, &error);
    EXPECT_TRUE(clip) << error;
    Recorded r;
    if (clip) r.pitch = PitchTrack(*clip);
    return r;
  }

  testing_support::TempFolder dir;
  platform::Preferences prefs;
  std::unique_ptr<audio::AudioServer> server;
  std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
  std::unique_ptr<engine::AudioSystem> audioSystem;
};

TEST_F(SirenRecording, WailSweepsSlowlyBetweenLowAndHigh) {
  const Recorded r = Record("wail", [&] {
    Tap(c::kClaxon3);
    Run(9.f);
    Tap(c::kClaxon3);
    Run(0.3f);
  });
  ASSERT_FALSE(r.pitch.empty());
  EXPECT_NEAR(r.Min(), 640.f, 40.f);
  EXPECT_NEAR(r.Max(), 1420.f, 60.f);
  const auto periods = r.Periods(1000.f);
  ASSERT_GE(periods.size(), 1u);
  for (float p : periods) EXPECT_NEAR(p, 4.f, 0.15f);  // a cycle of about 4 s, no jump at the loop
  EXPECT_EQ(r.pitch.back(), 0.f);                      // silent once switched off
}

TEST_F(SirenRecording, YelpSweepsFastWhileHeld) {
  const Recorded r = Record("yelp", [&] {
    input::Input::SetButtonFromScript(c::kClaxon2, true);
    Run(3.f);
    input::Input::SetButtonFromScript(c::kClaxon2, false);
    Run(0.3f);
  });
  ASSERT_FALSE(r.pitch.empty());
  EXPECT_GT(r.Max(), 1300.f);
  EXPECT_LT(r.Min(), 850.f);
  const auto periods = r.Periods(1000.f);
  ASSERT_GE(periods.size(), 8u);
  for (float p : periods) EXPECT_NEAR(p, 0.3f, 0.05f) << ::testing::PrintToString(periods);
  EXPECT_EQ(r.pitch.back(), 0.f);
}

TEST_F(SirenRecording, HiLoAlternatesTwoTonesOnce) {
  const Recorded r = Record("hilo", [&] {
    Tap(c::kClaxon1);
    Run(3.f);
  });
  ASSERT_FALSE(r.pitch.empty());
  int high = 0, low = 0, other = 0;
  for (float p : r.pitch) {
    if (p == 0.f) continue;
    if (std::fabs(p - 950.f) < 30.f)
      ++high;
    else if (std::fabs(p - 740.f) < 25.f)
      ++low;
    else
      ++other;
  }
  EXPECT_GT(high, 80);  // two half-second tones of each
  EXPECT_GT(low, 80);
  EXPECT_LT(other, (high + low) / 10);  // only the glides in between
  EXPECT_EQ(r.pitch.back(), 0.f);       // a one-shot: silent after its clip
}

}  // namespace
