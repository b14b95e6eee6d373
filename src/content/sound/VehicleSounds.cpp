// Engine, starter, tyres, wind and collisions.
#include <algorithm>
#include <cmath>
#include <vector>

#include "content/sound/SoundGenerators.h"
#include "content/sound/Synth.h"

namespace content::sound {
namespace {

using namespace synth;

// One combustion pulse as heard at the tail pipe: the exhaust's resonances ringing briefly,
// over a puff of noise.
void AddFiring(std::vector<float>& out, double rate, double at, float level, Rng& rng, bool wrap) {
  struct Resonance {
    double hz;
    float amplitude;
    double decay;  // seconds
  };
  static constexpr Resonance kExhaust[] = {{92.0, 1.0f, 0.020},
                                           {185.0, 0.55f, 0.011},
                                           {410.0, 0.32f, 0.006},
                                           {960.0, 0.16f, 0.0032},
                                           {2250.0, 0.05f, 0.0016}};
  for (const Resonance& r : kExhaust) {
    Mode m{r.hz * (1.0 + 0.025 * rng.Bipolar()), r.amplitude * level, r.decay, 0.0005, 0.0};
    AddMode(out, rate, at, 8.0 * r.decay, m, wrap);
  }
  const auto start = static_cast<long long>(std::ceil(at * rate));
  const auto length = static_cast<long long>(0.006 * rate);
  const auto frames = static_cast<long long>(out.size());
  float smooth = 0.f;
  for (long long i = 0; i < length; ++i) {
    long long f = start + i;
    if (f < 0 || f >= frames) {
      if (!wrap && f >= frames) break;
      if (!wrap) continue;
      f = ((f % frames) + frames) % frames;
    }
    smooth += 0.35f * (rng.Bipolar() - smooth);
    const float env = std::exp(-static_cast<float>(i) / (0.0015f * static_cast<float>(rate)));
    const float ramp = std::min(1.f, static_cast<float>(i) / 12.f);
    out[static_cast<std::size_t>(f)] += 0.22f * level * smooth * env * ramp;
  }
}

// Relative strength of each of the four cylinders: a real engine is never perfectly even, and
// the unevenness is what gives it its low burble.
constexpr float kCylinderLevel[4] = {1.0f, 0.88f, 1.06f, 0.93f};

}  // namespace

audio::Clip MakeEngineLoop(const SoundParams& p) {
  // A four-cylinder four-stroke fires twice per revolution. At 1800 rpm that is 60 firings a
  // second; one second holds 15 whole engine cycles, so the loop is exact.
  const double rate = p.sampleRate;
  const int firings = static_cast<int>(kEngineLoopRpm / 60.f * 2.f);
  const double interval = 1.0 / firings;
  std::vector<float> out(static_cast<std::size_t>(p.sampleRate));
  Rng rng(p.seed * 104729u + 3u);
  for (int i = 0; i < firings; ++i) {
    const double at = (i + 0.02 * rng.Bipolar()) * interval;
    const float level = kCylinderLevel[i % 4] * rng.Range(0.93f, 1.07f);
    AddFiring(out, rate, at, level, rng, true);
  }
  // Crankshaft and valve-train hum under the pulses.
  const double crank = kEngineLoopRpm / 60.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = i / rate;
    out[i] += 0.08f * Sin01(crank * t) + 0.05f * Sin01(4.0 * crank * t + 0.25) + 0.02f * Sin01(12.0 * crank * t);
  }
  Biquad lowPass = Biquad::LowPass(4500.0, 0.7, rate);
  FilterLoop(out, [&](float v) { return lowPass.Process(v); });
  Normalize(out, 1.f);
  for (float& v : out) v = SoftClip(1.4f * v);
  Normalize(out, 0.85f);
  return ToClip("EngineLoop", p.sampleRate, 1, std::move(out));
}

audio::Clip MakeStarter(const SoundParams& p) {
  constexpr double kLength = 2.8;      // seconds
  constexpr double kCrankEnd = 1.75;   // starter motor disengages
  constexpr double kCatch = 1.55;      // first firing
  constexpr double kFadeStart = 2.45;  // seconds
  const double rate = p.sampleRate;
  const auto frames = static_cast<std::size_t>(kLength * rate);
  std::vector<float> out(frames);
  Rng rng(p.seed * 15485863u + 5u);

  // Solenoid clunk.
  AddMode(out, rate, 0.0, 0.15, Mode{175.0, 0.7f, 0.03, 0.0005});
  AddMode(out, rate, 0.0, 0.06, Mode{640.0, 0.4f, 0.01, 0.0003});
  AddMode(out, rate, 0.002, 0.03, Mode{2100.0, 0.15f, 0.004, 0.0002});

  // Starter motor: a whine dragged down at every compression stroke, with a chug as each
  // cylinder passes top dead centre. The cranking speed rises a little as the battery recovers.
  double motorPhase = 0.0, crankPhase = 0.0, lastChug = -1.0;
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = i / rate;
    if (t < 0.04 || t > kCrankEnd + 0.25) continue;
    const double compressionsPerSecond = 6.8 + 1.2 * std::min(1.0, t / kCrankEnd);
    crankPhase += compressionsPerSecond / rate;
    const double load = std::pow(std::max(0.0, static_cast<double>(Sin01(crankPhase))), 3.0);
    double spinUp = 1.0;
    double level = std::min(1.0, (t - 0.04) / 0.05);
    if (t > kCrankEnd) {  // the engine now drives the pinion until it throws out
      const double u = (t - kCrankEnd) / 0.25;
      spinUp = 1.0 + 0.5 * u;
      level *= 1.0 - u;
    }
    const double hz = 165.0 * spinUp * (1.0 - 0.12 * load);
    motorPhase += hz / rate;
    double whine = 0.0;
    for (int k = 1; k <= 6; ++k) whine += Sin01(k * motorPhase) / k;
    whine += 0.15 * Sin01(9.0 * motorPhase);  // gear mesh
    out[i] += static_cast<float>(0.32 * level * (1.0 - 0.45 * load) * whine);
    const double chugAt = std::floor(crankPhase);
    if (chugAt != lastChug && t < kCrankEnd) {
      lastChug = chugAt;
      AddMode(out, rate, t, 0.2, Mode{72.0 * rng.Range(0.95f, 1.05f), 0.55f, 0.045, 0.003});
      AddMode(out, rate, t, 0.1, Mode{150.0, 0.25f, 0.02, 0.002});
    }
  }

  // The engine catches: a few stumbling firings, a quick flare to about 2300 rpm, then idle.
  auto rpmAt = [](double t) {
    const double u = t - kCatch;
    if (u < 0.15) return 320.0 + 900.0 * u / 0.15;
    if (u < 0.45) return 1220.0 + 1080.0 * std::sin(0.5 * kPi * (u - 0.15) / 0.3);
    return 850.0 + 1450.0 * std::exp(-(u - 0.45) / 0.18);
  };
  double firingPhase = 0.0;
  int fired = 0;
  for (double t = kCatch; t < kLength; t += 1.0 / rate) {
    const double rpm = rpmAt(t);
    firingPhase += rpm / 60.0 * 2.0 / rate;
    if (firingPhase < 1.0) continue;
    firingPhase -= 1.0;
    ++fired;
    if (t < kCatch + 0.2 && rng.Uniform() < 0.35) continue;  // misfires while it catches
    const float level =
        static_cast<float>(0.55 + 0.45 * std::min(1.0, (rpm - 800.0) / 1500.0)) * kCylinderLevel[fired % 4];
    AddFiring(out, rate, t, level, rng, false);
  }
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = i / rate;
    if (t > kFadeStart)
      out[i] *= static_cast<float>(0.5 + 0.5 * std::cos(kPi * (t - kFadeStart) / (kLength - kFadeStart)));
  }
  Biquad lowPass = Biquad::LowPass(5000.0, 0.7, rate);
  for (float& v : out) v = lowPass.Process(v);
  Normalize(out, 0.85f);
  return ToClip("Starter", p.sampleRate, 1, std::move(out));
}

audio::Clip MakeSkid(const SoundParams& p) {
  constexpr double kLoop = 2.0;  // seconds
  const double rate = p.sampleRate;
  const auto loop = static_cast<std::size_t>(kLoop * rate);
  const auto fade = static_cast<std::size_t>(0.25 * rate);
  Rng rng(p.seed * 2654435761u + 9u);
  const PeriodicCurve wobble(rng, kLoop, 0.5, 3.0, 5);
  const PeriodicCurve chatter(rng, kLoop, 9.0, 22.0, 6);
  const PeriodicCurve grip(rng, kLoop, 1.0, 4.0, 4);

  // The squeal: rubber stick-slip ringing near 1 kHz, its pitch wandering with the load.
  // Frequencies are scaled to whole cycles over the loop, like the sirens.
  auto squealHz = [&](double t) { return 1050.0 * (1.0 + 0.07 * wobble(t) + 0.018 * chatter(t)); };
  double cycles = 0.0;
  for (std::size_t i = 0; i < loop; ++i) cycles += squealHz(i / rate) / rate;
  const double scale = std::round(cycles) / cycles;
  std::vector<float> tone(loop);
  double phase = 0.0;
  for (std::size_t i = 0; i < loop; ++i) {
    const double t = i / rate;
    const double level = 0.65 + 0.35 * grip(t);
    tone[i] =
        static_cast<float>(level * (Sin01(phase) + 0.35 * Sin01(2.0 * phase + 0.1) + 0.12 * Sin01(3.0 * phase + 0.3)));
    phase += squealHz(t) * scale / rate;
  }

  // The hiss of the sliding contact patch, looped by a cross-fade.
  std::vector<float> hiss(loop + fade);
  Biquad high = Biquad::BandPass(2600.0, 0.7, rate);
  Biquad low = Biquad::BandPass(650.0, 1.0, rate);
  for (std::size_t i = 0; i < hiss.size(); ++i) {
    const double t = i / rate;
    const float n = rng.Bipolar();
    hiss[i] = static_cast<float>((0.6 + 0.4 * grip(t))) * (0.55f * high.Process(n) + 0.3f * low.Process(n));
  }
  CrossfadeLoop(hiss, 1, loop, fade);
  Normalize(tone, 1.f);
  Normalize(hiss, 1.f);
  std::vector<float> out(loop);
  for (std::size_t i = 0; i < loop; ++i) out[i] = 0.7f * tone[i] + 0.45f * hiss[i];
  Normalize(out, 0.85f);
  return ToClip("Skid", p.sampleRate, 1, std::move(out));
}

audio::Clip MakeWind(const SoundParams& p) {
  constexpr double kLoop = 6.0;  // seconds
  const double rate = p.sampleRate;
  const auto loop = static_cast<std::size_t>(kLoop * rate);
  const auto fade = static_cast<std::size_t>(0.6 * rate);
  Rng rng(p.seed * 40503u + 17u);
  const PeriodicCurve gust(rng, kLoop, 0.17, 0.8, 4);
  const PeriodicCurve swirl(rng, kLoop, 0.5, 2.0, 4);
  std::vector<float> out(loop + fade);
  Svf body, whistle;
  Biquad rumble = Biquad::LowPass(180.0, 0.7, rate);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = i / rate;
    const float g = 0.5f + 0.5f * gust(t);
    const float n = rng.Bipolar();
    if (i % 16 == 0) {
      const float s = swirl(t);
      body.Set(380.f + 520.f * g + 90.f * s, 0.45f, static_cast<float>(rate));
      whistle.Set(1350.f + 350.f * s, 0.92f, static_cast<float>(rate));
    }
    float band = 0.f;
    body.Process(n, &band);
    float whistleBand = 0.f;
    whistle.Process(n, &whistleBand);
    out[i] = (0.35f + 0.65f * g) * band + 0.12f * g * g * whistleBand + 0.9f * rumble.Process(n);
  }
  CrossfadeLoop(out, 1, loop, fade);
  Normalize(out, 0.8f);
  return ToClip("Wind", p.sampleRate, 1, std::move(out));
}

audio::Clip MakeThump(const SoundParams& p) {
  constexpr double kLength = 0.7;  // seconds
  const double rate = p.sampleRate;
  std::vector<float> out(static_cast<std::size_t>(kLength * rate));
  Rng rng(p.seed * 7777u + 21u);
  // The body: a low boom falling in pitch.
  double phase = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = i / rate;
    const double hz = 42.0 + 70.0 * std::exp(-t / 0.06);
    phase += hz / rate;
    const double env = std::min(1.0, t / 0.001) * std::exp(-t / 0.13);
    out[i] += static_cast<float>(env * Sin01(phase));
  }
  // Sheet metal and plastic ringing.
  AddMode(out, rate, 0.0, 0.5, Mode{236.0, 0.35f, 0.08, 0.001});
  AddMode(out, rate, 0.001, 0.4, Mode{412.0, 0.25f, 0.06, 0.001});
  AddMode(out, rate, 0.002, 0.3, Mode{733.0, 0.18f, 0.035, 0.001});
  AddMode(out, rate, 0.004, 0.2, Mode{1540.0, 0.08f, 0.02, 0.0005});
  // Crunch: a noise burst and a scatter of cracks in the first tenth of a second.
  Biquad crunch = Biquad::LowPass(1800.0, 0.8, rate);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = i / rate;
    const double env = std::min(1.0, t / 0.0008) * std::exp(-t / 0.028);
    out[i] += static_cast<float>(0.7 * env) * crunch.Process(rng.Bipolar());
  }
  for (int k = 0; k < 7; ++k) {
    const double at = rng.Range(0.005f, 0.09f);
    AddMode(out, rate, at, 0.02, Mode{rng.Range(900.f, 3200.f), rng.Range(0.05f, 0.15f), 0.003, 0.0002});
  }
  Normalize(out, 0.9f);
  return ToClip("Thump", p.sampleRate, 1, std::move(out));
}

}  // namespace content::sound
