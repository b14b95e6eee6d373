// Sirens, horn, turn-signal relay and reversing beeper of the police car.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "content/sound/SoundGenerators.h"
#include "content/sound/Synth.h"

namespace content::sound {
namespace {

using namespace synth;

// Response of a siren's horn speaker: a presence lift around 2.5 kHz and a steep roll-off above
// about 5 kHz, so the tone cuts through traffic without fizz.
double HornSpeaker(double hz) {
  const double lift = 1.0 + 0.8 * std::exp(-std::pow((hz - 2500.0) / 1100.0, 2.0));
  const double rolloff = 1.0 / (1.0 + std::pow(hz / 5000.0, 4.0));
  return lift * rolloff;
}

// A square-like siren driver tone following `frequency` (Hz at a time in seconds) over `frames`
// frames. The frequencies are scaled by a hair so the phase makes whole cycles over the clip:
// the loop point then falls inside the waveform, without a jump.
std::vector<float> RenderSiren(int rate, std::size_t frames, const std::function<double(double)>& frequency) {
  std::vector<double> hz(frames);
  double cycles = 0.0;
  for (std::size_t i = 0; i < frames; ++i) {
    hz[i] = frequency(static_cast<double>(i) / rate);
    cycles += hz[i] / rate;
  }
  const double scale = std::max(1.0, std::round(cycles)) / cycles;
  const double limit = std::min(0.45 * rate, 7000.0);
  constexpr int kMaxHarmonics = 24;
  std::vector<float> out(frames);
  double phase = 0.0;  // cycles
  for (std::size_t i = 0; i < frames; ++i) {
    const double f = hz[i] * scale;
    double sum = 0.0, norm = 0.0;
    for (int k = 1; k <= kMaxHarmonics && k * f < limit; ++k) {
      // Odd harmonics of a square wave, with a little of the even ones a real driver has.
      const double weight = (k % 2 ? 1.0 : 0.12) / k * HornSpeaker(k * f);
      sum += weight * Sin01(k * phase);
      norm += weight;
    }
    out[i] = SoftClip(static_cast<float>(1.5 * sum / std::max(norm, 1e-9)));
    phase += f / rate;
  }
  Normalize(out, 0.89f);
  return out;
}

// Rising then falling sweep between lo and hi over one cycle, rising for `riseShare` of it;
// smooth (zero slope) at both turning points.
double Sweep(double t, double cycle, double lo, double hi, double riseShare) {
  const double x = std::fmod(t, cycle) / cycle;
  double s;
  if (x < riseShare) {
    s = 0.5 - 0.5 * std::cos(kPi * x / riseShare);
  } else {
    s = 0.5 + 0.5 * std::cos(kPi * (x - riseShare) / (1.0 - riseShare));
  }
  return lo + (hi - lo) * s;
}

std::size_t CycleFrames(double seconds, int rate) { return static_cast<std::size_t>(std::lround(seconds * rate)); }

}  // namespace

audio::Clip MakeSirenWail(const SoundParams& p) {
  const std::size_t cycle = CycleFrames(kWailCycleSeconds, p.sampleRate);
  const double seconds = static_cast<double>(cycle) / p.sampleRate;
  auto samples = RenderSiren(p.sampleRate, cycle, [&](double t) { return Sweep(t, seconds, 640.0, 1420.0, 0.6); });
  return ToClip("SirenWail", p.sampleRate, 1, std::move(samples));
}

audio::Clip MakeSirenYelp(const SoundParams& p) {
  constexpr int kCycles = 10;
  const std::size_t cycle = CycleFrames(kYelpCycleSeconds, p.sampleRate);
  const double seconds = static_cast<double>(cycle) / p.sampleRate;
  auto samples =
      RenderSiren(p.sampleRate, cycle * kCycles, [&](double t) { return Sweep(t, seconds, 700.0, 1450.0, 0.5); });
  return ToClip("SirenYelp", p.sampleRate, 1, std::move(samples));
}

audio::Clip MakeSirenHiLo(const SoundParams& p) {
  constexpr double kHigh = 950.0, kLow = 740.0;  // Hz
  constexpr double kGlide = 0.012;               // seconds between the tones
  const std::size_t tone = CycleFrames(kHiLoToneSeconds, p.sampleRate);
  const double toneSeconds = static_cast<double>(tone) / p.sampleRate;
  auto samples = RenderSiren(p.sampleRate, tone * 4, [&](double t) {
    const double x = std::fmod(t, 2.0 * toneSeconds);
    // Glide across each change so the pitch steps without a click.
    auto blend = [&](double from, double to, double since) {
      const double u = std::clamp(since / kGlide, 0.0, 1.0);
      return from + (to - from) * (0.5 - 0.5 * std::cos(kPi * u));
    };
    if (x < toneSeconds) return blend(kLow, kHigh, x);
    return blend(kHigh, kLow, x - toneSeconds);
  });
  return ToClip("SirenHiLo", p.sampleRate, 1, std::move(samples));
}

audio::Clip MakeHorn(const SoundParams& p) {
  // Two electric horns a little under a major third apart. Whole hertz over a one-second loop
  // gives whole cycles of every harmonic.
  constexpr int kTones[2] = {420, 500};  // Hz
  const std::size_t frames = static_cast<std::size_t>(p.sampleRate);
  const double limit = std::min(0.45 * p.sampleRate, 7500.0);
  std::vector<float> out(frames);
  for (int f : kTones) {
    std::vector<double> weights;
    for (int k = 1; k * f < limit; ++k) {
      // Buzz of the diaphragm hitting its stop, shaped by the trumpet's resonance near 2.2 kHz.
      const double formant = 1.0 + 2.0 * std::exp(-std::pow((k * f - 2200.0) / 900.0, 2.0));
      weights.push_back(formant / std::pow(k, 0.8));
    }
    for (std::size_t i = 0; i < frames; ++i) {
      const double phase = static_cast<double>(f) * static_cast<double>(i) / p.sampleRate;
      double sum = 0.0;
      for (std::size_t k = 0; k < weights.size(); ++k) {
        sum += weights[k] * Sin01(static_cast<double>(k + 1) * phase);
      }
      out[i] += static_cast<float>(sum);
    }
  }
  Normalize(out, 1.f);
  for (float& v : out) v = SoftClip(1.5f * v);
  Normalize(out, 0.89f);
  return ToClip("Horn", p.sampleRate, 1, std::move(out));
}

audio::Clip MakeSignalTick(const SoundParams& p) {
  const double rate = p.sampleRate;
  std::vector<float> out(CycleFrames(kSignalLoopSeconds, p.sampleRate));
  Rng rng(p.seed * 7919u + 11u);
  // A relay clicking on (brighter) and off (softer, lower): a few fast-decaying modes of the
  // armature and housing plus a short rasp of noise.
  auto click = [&](double at, double pitch, float level) {
    AddMode(out, rate, at, 0.04, Mode{2900.0 * pitch, 0.8f * level, 0.004, 0.0002});
    AddMode(out, rate, at, 0.05, Mode{1350.0 * pitch, 1.0f * level, 0.007, 0.0003});
    AddMode(out, rate, at, 0.03, Mode{5200.0 * pitch, 0.35f * level, 0.002, 0.0002});
    AddMode(out, rate, at + 0.003, 0.04, Mode{620.0 * pitch, 0.4f * level, 0.009, 0.001});
    Biquad band = Biquad::BandPass(3500.0 * pitch, 1.2, rate);
    const auto start = static_cast<std::size_t>(std::ceil(at * rate));
    const auto length = static_cast<std::size_t>(0.004 * rate);
    for (std::size_t i = 0; i < length && start + i < out.size(); ++i) {
      const float env = std::exp(-static_cast<float>(i) / (0.0012f * static_cast<float>(rate)));
      const float ramp = std::min(1.f, static_cast<float>(i) / 8.f);
      out[start + i] += band.Process(rng.Bipolar()) * 0.9f * level * env * ramp;
    }
  };
  click(0.0, 1.0, 1.0f);
  click(kSignalOffSeconds, 0.82, 0.7f);
  Normalize(out, 0.7f);
  return ToClip("SignalTick", p.sampleRate, 1, std::move(out));
}

audio::Clip MakeReverseBeep(const SoundParams& p) {
  constexpr double kHz = 1250.0, kOn = 0.5, kEdge = 0.008;            // Hz, seconds, seconds
  const std::size_t frames = static_cast<std::size_t>(p.sampleRate);  // one-second loop
  std::vector<float> out(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / p.sampleRate;
    if (t >= kOn) break;
    const double env = std::min({1.0, t / kEdge, (kOn - t) / kEdge});
    const double phase = kHz * t;
    out[i] = static_cast<float>(env * (Sin01(phase) + 0.25 * Sin01(3.0 * phase)));
  }
  Normalize(out, 0.7f);
  return ToClip("Reverse", p.sampleRate, 1, std::move(out));
}

}  // namespace content::sound
