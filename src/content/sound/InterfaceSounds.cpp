// Menu and HUD sounds: clicks, chimes, jingles.
#include <algorithm>
#include <cmath>
#include <vector>

#include "content/sound/Instruments.h"
#include "content/sound/SoundGenerators.h"
#include "content/sound/Synth.h"

namespace content::sound {
namespace {

using namespace synth;
using instruments::Track;

audio::Clip Finish(const char* name, Track& track, float peak) {
  // Close on silence: a ringing note cut off at the end of the clip would click.
  std::vector<float>& samples = track.Samples();
  const std::size_t fade = std::min(samples.size(), static_cast<std::size_t>(0.02 * track.Rate()));
  for (std::size_t i = 0; i < fade; ++i) {
    samples[samples.size() - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(kPi * i / fade));
  }
  Normalize(samples, peak);
  return ToClip(name, static_cast<int>(track.Rate()), track.Channels(), std::move(track.Samples()));
}

}  // namespace

audio::Clip MakeClick(const SoundParams& p) {
  Track t(1, p.sampleRate, 0.045, false);
  Rng rng(p.seed * 31u + 1u);
  t.AddMode(0.0, 0.04, Mode{2350.0, 0.6f, 0.0026, 0.0002}, 0.f);
  t.AddMode(0.0, 0.04, Mode{1180.0, 0.55f, 0.0045, 0.0003}, 0.f);
  t.AddMode(0.0005, 0.04, Mode{640.0, 0.3f, 0.006, 0.0005}, 0.f);
  Biquad band = Biquad::BandPass(4200.0, 1.0, p.sampleRate);
  t.Render(0.0, 0.004, 0.f, [&](double s) {
    return static_cast<float>(0.5 * std::min(1.0, s / 0.0002) * std::exp(-s / 0.0008)) * band.Process(rng.Bipolar());
  });
  return Finish("Click", t, 0.7f);
}

audio::Clip MakeCountTick(const SoundParams& p) {
  Track t(1, p.sampleRate, 0.03, false);
  t.AddMode(0.0, 0.025, Mode{3300.0, 0.7f, 0.0018, 0.0001}, 0.f);
  t.AddMode(0.0, 0.025, Mode{1650.0, 0.3f, 0.003, 0.0002}, 0.f);
  return Finish("CountTick", t, 0.55f);
}

audio::Clip MakePick(const SoundParams& p) {
  // Two rising chime notes a fifth apart.
  Track t(1, p.sampleRate, 1.2, false);
  instruments::Bell(t, 0.0, MidiHz(88), 0.8f, 0.f);    // E6
  instruments::Bell(t, 0.075, MidiHz(95), 0.7f, 0.f);  // B6
  return Finish("Pick", t, 0.7f);
}

audio::Clip MakeCoin(const SoundParams& p) {
  // The classic reward figure: a short low note jumping up a fourth into a ringing high one,
  // with a glitter of high bells.
  Track t(1, p.sampleRate, 0.75, false);
  const double rate = p.sampleRate;
  auto squareNote = [&](double at, double length, double hz, double decay, float level) {
    t.Render(at, length, 0.f, [&, hz](double s) {
      double sum = 0.0;
      for (int k = 1; k <= 9 && k * hz < 0.45 * rate; k += 2) sum += Sin01(k * hz * s) / k;
      double env = std::min(1.0, s / 0.002) * std::exp(-s / decay);
      env *= std::min(1.0, (length - s) / 0.004);
      return static_cast<float>(level * env * sum);
    });
  };
  squareNote(0.0, 0.075, MidiHz(83), 1.0, 0.55f);       // B5
  squareNote(0.075, 0.62, MidiHz(88), 0.16, 0.6f);      // E6
  instruments::Bell(t, 0.09, MidiHz(100), 0.18f, 0.f);  // E7
  instruments::Bell(t, 0.13, MidiHz(107), 0.12f, 0.f);  // B7
  instruments::Bell(t, 0.17, MidiHz(112), 0.08f, 0.f);  // E8
  return Finish("Coin", t, 0.75f);
}

audio::Clip MakeNoCoin(const SoundParams& p) {
  // A soft, low double buzz: "no" without scolding.
  Track t(1, p.sampleRate, 0.36, false);
  const double rate = p.sampleRate;
  auto buzz = [&](double at, double length, double hz) {
    double phase = 0.0;
    t.Render(at, length, 0.f, [&, hz](double s) {
      const double f = hz * (1.0 - 0.06 * s / length);
      phase += f / rate;
      double sum = 0.0;
      for (int k = 1; k * f < 2400.0; ++k) {
        const double rolloff = 1.0 / (1.0 + std::pow(k * f / 700.0, 2.0));
        sum += (k % 2 ? 1.0 : 0.3) / k * rolloff * Sin01(k * phase);
      }
      const double env = std::min({1.0, s / 0.008, (length - s) / 0.02});
      return static_cast<float>(env * sum);
    });
  };
  buzz(0.0, 0.13, 150.0);
  buzz(0.175, 0.16, 140.0);
  return Finish("NoCoin", t, 0.55f);
}

audio::Clip MakeWin(const SoundParams& p) {
  // Fanfare: a rising call of three notes into a held major chord, a drum hit under it and a
  // run of metallophone bells on top.
  Track t(1, p.sampleRate, 2.6, false);
  Rng rng(p.seed * 613u + 7u);
  const double call[3] = {MidiHz(72), MidiHz(76), MidiHz(79)};  // C5 E5 G5
  for (int i = 0; i < 3; ++i) instruments::Brass(t, 0.11 * i, 0.09, call[i], 0.45f, 0.f, 1.f, 0.f);
  for (double note : {MidiHz(72), MidiHz(76), MidiHz(79), MidiHz(84)}) {
    instruments::Brass(t, 0.36, 1.5, note, note > MidiHz(80) ? 0.45f : 0.3f, 0.f, 1.f, 0.006f);
  }
  t.AddMode(0.36, 1.5, Mode{98.0, 0.6f, 0.35, 0.002}, 0.f);
  t.AddMode(0.36, 1.0, Mode{196.5, 0.25f, 0.2, 0.002}, 0.f);
  const int run[6] = {84, 88, 91, 96, 100, 103};
  for (int i = 0; i < 6; ++i) instruments::Bell(t, 0.45 + 0.07 * i, MidiHz(run[i]), 0.16f, 0.f);
  if (IsCancelled(p)) return {};
  Biquad air = Biquad::HighPass(6000.0, 0.7, p.sampleRate);
  t.Render(0.36, 2.0, 0.f, [&](double s) {
    const double env = std::min(1.0, s / 0.01) * std::exp(-s / 0.6);
    return static_cast<float>(0.12 * env) * air.Process(rng.Bipolar());
  });
  return Finish("Win", t, 0.85f);
}

audio::Clip MakeFail(const SoundParams& p) {
  // The sad trombone: four notes sliding down by semitones, the last one wobbling.
  Track t(1, p.sampleRate, 2.0, false);
  const double notes[4] = {MidiHz(67), MidiHz(66), MidiHz(65), MidiHz(64)};  // G4 .. E4
  for (int i = 0; i < 3; ++i) instruments::Brass(t, 0.32 * i, 0.26, notes[i], 0.5f, 0.f, 2.f, 0.f);
  instruments::Brass(t, 0.96, 0.85, notes[3], 0.5f, 0.f, 2.f, 0.02f);
  t.AddMode(0.96, 1.0, Mode{82.4, 0.35f, 0.3, 0.004}, 0.f);
  return Finish("Fail", t, 0.85f);
}

}  // namespace content::sound
