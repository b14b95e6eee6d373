#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/Clip.h"
#include "engine/Random.h"

// Small DSP toolkit the sound generators share: random numbers, oscillators, filters, modal
// partials, and the helpers that turn a rendering into a click-free loop.
namespace content::sound::synth {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;

// The engine's deterministic generator (its 64-bit core, the one the sounds were made with),
// so every sound is the same on every machine.
using Rng = engine::Random64;

// One cycle of a sine in kSineTableSize steps, plus the first value again.
inline constexpr int kSineTableBits = 12;
inline constexpr int kSineTableSize = 1 << kSineTableBits;
extern const float* const kSineTable;

// Sine of a phase given in cycles, from the table with linear interpolation. Only the fraction
// of the phase matters.
inline float Sin01(double phaseCycles) {
  const double x = phaseCycles * kSineTableSize;
  auto whole = static_cast<long long>(x);
  if (x < static_cast<double>(whole)) --whole;  // floor for negative phases
  const int i = static_cast<int>(whole & (kSineTableSize - 1));
  const float frac = static_cast<float>(x - static_cast<double>(whole));
  return kSineTable[i] + (kSineTable[i + 1] - kSineTable[i]) * frac;
}

// Band-limited sawtooth correction (polyBLEP) for phase t in 0..1 and increment dt.
inline float PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return static_cast<float>(t + t - t * t - 1.0);
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return static_cast<float>(t * t + t + t + 1.0);
  }
  return 0.f;
}

// Two-pole filter (RBJ cookbook), direct form I.
struct Biquad {
  float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

  static Biquad LowPass(double hz, double q, double rate);
  static Biquad HighPass(double hz, double q, double rate);
  static Biquad BandPass(double hz, double q, double rate);  // 0 dB peak
  float Process(float x) {
    float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// State-variable filter (topology-preserving form). Set the cutoff, then process; a swept
// filter re-sets every few samples (the tangent is the expensive part).
struct Svf {
  float ic1 = 0, ic2 = 0;
  float g = 0, k = 2, a1 = 1;
  void Set(float cutoffHz, float resonance, float rate) {  // resonance 0..~0.95
    g = std::tan(static_cast<float>(kPi) * std::fmin(cutoffHz, 0.45f * rate) / rate);
    k = 2.f - 2.f * resonance;
    a1 = 1.f / (1.f + g * (g + k));
  }
  // Returns the low-pass output; `band` receives the band-pass output when not null.
  float Process(float x, float* band = nullptr) {
    const float v3 = x - ic2;
    const float v1 = a1 * ic1 + g * a1 * v3;
    const float v2 = ic2 + g * v1;
    ic1 = 2.f * v1 - ic1;
    ic2 = 2.f * v2 - ic2;
    if (band) *band = v1;
    return v2;
  }
};

// Adds a decaying sinusoid (one vibration mode of a bar, gong, drum head ...) into `out`
// starting at `startSeconds`: amplitude * exp(-t / decay) * sin(2 pi (hz t + phase)), with a
// short linear attack and a 5 ms release at `lengthSeconds`. Rendered with a rotating phasor, so
// it costs a few multiplies per sample. With `wrap`, frames past the end continue at the start
// (for loops).
struct Mode {
  double hz = 440.0;
  float amplitude = 1.f;
  double decay = 1.0;     // seconds to fall to 1/e
  double attack = 0.001;  // seconds
  double phase = 0.0;     // cycles
};
void AddMode(std::span<float> mono, double rate, double startSeconds, double lengthSeconds, const Mode& mode,
             bool wrap = false);
// The same into an interleaved stereo buffer with a gain per side.
void AddModeStereo(std::span<float> stereo, double rate, double startSeconds, double lengthSeconds, const Mode& mode,
                   float left, float right, bool wrap = false);

// Peak absolute sample.
float Peak(std::span<const float> samples);
// Scales so the peak equals `peak` (does nothing to silence).
void Normalize(std::span<float> samples, float peak);
// Root mean square.
float Rms(std::span<const float> samples);
// Soft saturation with unity slope at zero: a rational fit of tanh, exact at +-3 and flat
// beyond.
inline float SoftClip(float x) {
  if (x >= 3.f) return 1.f;
  if (x <= -3.f) return -1.f;
  const float x2 = x * x;
  return x * (27.f + x2) / (27.f + 9.f * x2);
}

// Turns a rendering of loopFrames + fadeFrames frames of a continuous sound into a loop of
// loopFrames: the extra frames are cross-faded (equal power) into the start, so the loop's end
// runs into its start the way the sound ran on.
void CrossfadeLoop(std::vector<float>& samples, int channels, std::size_t loopFrames, std::size_t fadeFrames);

// Runs a filter over a loop in its steady state: one pass to settle the filter's memory on the
// loop's own end, then the pass that is kept. `filter` maps one sample to one sample.
template <class Filter>
void FilterLoop(std::span<float> loop, Filter&& filter) {
  for (float v : loop) filter(v);
  for (float& v : loop) v = filter(v);
}

// A slowly varying periodic curve in -1..1 made of `count` sines with whole numbers of cycles
// over `loopSeconds`, between roughly minHz and maxHz: loops exactly with the clip.
class PeriodicCurve {
 public:
  PeriodicCurve(Rng& rng, double loopSeconds, double minHz, double maxHz, int count);
  float operator()(double seconds) const;

 private:
  struct Term {
    double hz;
    double phase;
    float amplitude;
  };
  std::vector<Term> m_terms;
  float m_scale = 1.f;
};

// Wraps rendered samples into a clip.
inline audio::Clip ToClip(const char* name, int rate, int channels, std::vector<float> samples) {
  audio::Clip clip;
  clip.name = name;
  clip.sampleRate = rate;
  clip.channels = channels;
  clip.samples = std::move(samples);
  return clip;
}

// Frequency of equal-tempered MIDI note `note`.
inline double MidiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

}  // namespace content::sound::synth
