// Rain and thunder.
#include <algorithm>
#include <cmath>
#include <vector>

#include "content/sound/SoundGenerators.h"
#include "content/sound/Synth.h"

namespace content::sound {

using namespace synth;

// Synthesizes two weather clips sample by sample from noise. The rain is a stereo loop built from
// two layers, wash and drops, which are levelled separately and then mixed. The thunder is a mono
// one-shot that adds a short crack to a filtered rumble. Each generator draws from one Rng seeded
// from the parameters, so adding or moving a draw changes everything drawn after it.
audio::Clip MakeRain(const SoundParams& p) {
  // Stereo: a wash of filtered noise per side, and single drops scattered across the field.
  constexpr double kLoop = 8.0;  // seconds
  const double rate = p.sampleRate;
  const auto loop = static_cast<std::size_t>(kLoop * rate);
  const auto fade = static_cast<std::size_t>(0.5 * rate);
  Rng rng(p.seed * 22695477u + 1u);
  const PeriodicCurve swell(rng, kLoop, 0.12, 0.6, 3);

  // Interleaved stereo, half a second longer than the loop; the extra frames are what
  // CrossfadeLoop has to blend over the seam.
  std::vector<float> wash((loop + fade) * 2);
  for (int c = 0; c < 2; ++c) {
    if (IsCancelled(p)) return {};
    Biquad low = Biquad::LowPass(4200.0, 0.6, rate);
    Biquad high = Biquad::HighPass(380.0, 0.6, rate);
    Biquad rumble = Biquad::LowPass(260.0, 0.7, rate);
    for (std::size_t i = 0; i < loop + fade; ++i) {
      const float n = rng.Bipolar();
      // Both sides read the same swell curve, so they rise and fall together, while the noise
      // differs because the Rng simply runs on from left to right.
      const float level = 0.8f + 0.2f * swell(i / rate);
      wash[2 * i + c] = level * (high.Process(low.Process(n)) + 0.6f * rumble.Process(n));
    }
  }
  CrossfadeLoop(wash, 2, loop, fade);

  // Drops: a small bubble resonance rising in pitch as it closes. Placed around the loop, so
  // those near the end ring on into the start.
  std::vector<float> drops(loop * 2);
  const int count = static_cast<int>(kLoop * 55.0);
  for (int i = 0; i < count; ++i) {
    if (i % 64 == 0 && IsCancelled(p)) return {};
    const double at = rng.Uniform() * kLoop;
    const double hz = rng.Range(1400.f, 4800.f);
    // Cubing the draw makes loud drops rare: a draw of 0.5 gives 0.15 + 0.85 * 0.125, about 0.26.
    const float level = 0.15f + 0.85f * std::pow(rng.Uniform(), 3.f);
    const float pan = rng.Bipolar();
    // The nearer side stays at full level and only the other is lowered: pan 0.5 gives left 0.5,
    // right 1.
    const float left = std::min(1.f, 1.f - pan), right = std::min(1.f, 1.f + pan);
    const double decay = rng.Range(0.002f, 0.007f);
    const auto first = static_cast<long long>(std::ceil(at * rate));
    // After six decay times the envelope is down to about 0.0025, so the cut is not heard; drops
    // last 12 to 42 ms.
    const auto length = static_cast<long long>(6.0 * decay * rate);
    double phase = 0.0;
    for (long long k = 0; k < length; ++k) {
      const double t = k / rate;
      // The phase is summed in cycles because the pitch moves: 10 ms in, the drop sounds at 1.6
      // times its starting pitch.
      phase += hz * (1.0 + 60.0 * t) / rate;
      const double env = std::min(1.0, t / 0.0003) * std::exp(-t / decay);
      const float v = static_cast<float>(level * env * Sin01(phase));
      const auto f = static_cast<std::size_t>((first + k) % static_cast<long long>(loop));
      drops[2 * f] += v * left;
      drops[2 * f + 1] += v * right;
    }
  }
  Normalize(wash, 1.f);
  Normalize(drops, 1.f);
  std::vector<float> out(loop * 2);
  // Both layers were normalized first, so 0.75 and 0.35 set the balance whatever the drop count or
  // filters; the sum can pass 1, hence the last Normalize.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = 0.75f * wash[i] + 0.35f * drops[i];
  Normalize(out, 0.8f);
  return ToClip("Rain", p.sampleRate, 2, std::move(out));
}

audio::Clip MakeThunder(const SoundParams& p) {
  // A sharp crack, then rolling rumble that swells a few times as echoes arrive, dying away.
  constexpr double kLength = 5.5;  // seconds
  const double rate = p.sampleRate;
  const auto frames = static_cast<std::size_t>(kLength * rate);
  Rng rng(p.seed * 1103515245u + 12345u);
  struct Roll {
    double at, level, width;
  };
  std::vector<Roll> rolls = {{0.05, 1.0, 0.5}};
  // Members of a braced list are evaluated left to right, so the three draws keep a fixed order.
  for (int i = 0; i < 5; ++i) rolls.push_back({rng.Range(0.3f, 2.6f), rng.Range(0.35f, 0.8f), rng.Range(0.3f, 0.9f)});
  std::vector<float> out(frames);
  Svf rumble;
  Biquad crackBand = Biquad::HighPass(900.0, 0.7, rate);
  float brown = 0.f;
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = i / rate;
    double env = 0.0;
    for (const Roll& r : rolls) {
      if (t < r.at) continue;
      const double u = t - r.at;
      env += r.level * std::min(1.0, u / 0.04) * std::exp(-u / r.width);
    }
    env *= std::exp(-t / 2.2);
    // Starts to act at 5.1 s; at 5.3 s the factor is 0.5.
    env *= std::min(1.0, (kLength - t) / 0.4);  // ends in silence
    const float n = rng.Bipolar();
    brown = 0.98f * brown + 0.2f * n;
    // The cutoff falls from 380 Hz towards 120 Hz. Frame 0 passes the test, so the filter is set
    // before its first sample.
    if (i % 32 == 0) rumble.Set(static_cast<float>(120.0 + 260.0 * std::exp(-t / 0.8)), 0.3f, static_cast<float>(rate));
    const float low = rumble.Process(brown);
    double crack = 0.0;
    // By 0.35 s the crack's decay has reached about 0.003, so dropping it there makes no audible
    // step.
    if (t < 0.35) {
      const double ce = std::min(1.0, t / 0.0015) * std::exp(-t / 0.06);
      // Crackle: the channel lighting up in bursts.
      crack = ce * (0.6 + 0.4 * Sin01(37.0 * t)) * crackBand.Process(n);
    }
    out[i] = static_cast<float>(env * low * 2.5 + 0.9 * crack);
  }
  Normalize(out, 0.9f);
  return ToClip("Thunder", p.sampleRate, 1, std::move(out));
}

}  // namespace content::sound
