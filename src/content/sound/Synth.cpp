/*
 * Fills the shared sine table, computes biquad coefficients, renders decaying sinusoids, and
 * levels and loops sample buffers. AddMode and AddModeStereo both go through RenderMode, which
 * passes each value to a callback that adds it to the buffer, so modes pile up on what is already
 * there. Loops are made seamless in two ways: CrossfadeLoop blends extra frames into the start,
 * and PeriodicCurve gives each sine a whole number of cycles.
 */
#include "content/sound/Synth.h"

#include <algorithm>
#include <array>
#include <complex>

namespace content::sound::synth {
namespace {

// The loop runs to kSineTableSize inclusive because Sin01 reads entry i + 1, which for i = 4095 is
// entry 4096.
std::array<float, kSineTableSize + 1> MakeSineTable() {
  std::array<float, kSineTableSize + 1> values{};
  for (int i = 0; i <= kSineTableSize; ++i) {
    values[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(kTwoPi * i / kSineTableSize));
  }
  return values;
}

const std::array<float, kSineTableSize + 1> kSineValues = MakeSineTable();

}  // namespace

const float* const kSineTable = kSineValues.data();

namespace {

// Divides through by a0, since Biquad::Process has no a0 term.
Biquad Make(double b0, double b1, double b2, double a0, double a1, double a2) {
  Biquad f;
  f.b0 = static_cast<float>(b0 / a0);
  f.b1 = static_cast<float>(b1 / a0);
  f.b2 = static_cast<float>(b2 / a0);
  f.a1 = static_cast<float>(a1 / a0);
  f.a2 = static_cast<float>(a2 / a0);
  return f;
}

}  // namespace

Biquad Biquad::LowPass(double hz, double q, double rate) {
  // The cutoff is held just under half the sample rate: 4500 Hz at a rate of 8000 becomes 3920 Hz.
  const double w = kTwoPi * std::min(hz, 0.49 * rate) / rate;
  const double c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
  return Make((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

Biquad Biquad::HighPass(double hz, double q, double rate) {
  const double w = kTwoPi * std::min(hz, 0.49 * rate) / rate;
  const double c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
  return Make((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

Biquad Biquad::BandPass(double hz, double q, double rate) {
  const double w = kTwoPi * std::min(hz, 0.49 * rate) / rate;
  const double c = std::cos(w), alpha = std::sin(w) / (2.0 * q);
  return Make(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
}

namespace {

// Walks the frames of one mode and hands each (frame, value) to `sink`.
template <class Sink>
void RenderMode(std::size_t frames, double rate, double startSeconds, double lengthSeconds, const Mode& mode, bool wrap,
                Sink&& sink) {
  // A mode at or above half the sample rate would alias to a wrong pitch, so it is left out; a
  // decay of zero would divide by zero below.
  if (frames == 0 || lengthSeconds <= 0.0 || mode.hz <= 0.0 || mode.hz >= 0.5 * rate || mode.decay <= 0.0) {
    return;
  }
  const auto n = static_cast<long long>(frames);
  // The first whole frame at or after the start. t0 is the remaining fraction of a frame, so level
  // and phase stay exact: 0.0101 s at 44100 is frame 445.41, giving frame 446 and t0 of 0.59
  // frames.
  long long frame = static_cast<long long>(std::ceil(startSeconds * rate));
  if (!wrap && frame >= n) return;
  const double t0 = static_cast<double>(frame) / rate - startSeconds;
  // Nothing is rendered once the mode has fallen 60 dB; the release then ends it.
  const double audible = 6.9 * mode.decay * rate;
  // exp(-6.9) is about 0.001. With a decay of 0.02 s at 44100, a request for 0.16 s stops after
  // 6085 frames, about 0.138 s.
  const auto count = static_cast<std::size_t>(std::min(lengthSeconds * rate, audible));
  if (count == 0) return;
  const double attackFrames = std::max(1.0, mode.attack * rate);
  // The release takes at most a quarter of a short mode, and at least one frame because it is a
  // divisor.
  const double releaseFrames = std::max(1.0, std::min(0.005 * rate, count / 4.0));
  const double releaseStart = static_cast<double>(count) - releaseFrames;
  const double decayPerFrame = std::exp(-1.0 / (mode.decay * rate));
  const double w = kTwoPi * mode.hz / rate;
  // One frame's rotation and decay as a complex factor; multiplying (zr, zi) by it advances the
  // mode by a frame.
  const double sr = decayPerFrame * std::cos(w), si = decayPerFrame * std::sin(w);
  std::size_t i = 0;
  // Frames before the buffer are skipped, but i still counts them, so the mode enters with the
  // level and phase it would have reached by then.
  if (frame < 0 && !wrap) {
    i = static_cast<std::size_t>(-frame);
    frame = 0;
  }
  if (i >= count) return;
  const double amp = mode.amplitude * std::exp(-t0 / mode.decay) * std::pow(decayPerFrame, i);
  const double angle = kTwoPi * (mode.phase + mode.hz * t0) + w * i;
  double zr = amp * std::cos(angle), zi = amp * std::sin(angle);
  // The second modulo brings negative frames into range: -3 in a buffer of 100 becomes 97.
  auto f = static_cast<std::size_t>(((frame % n) + n) % n);
  // Between the attack and the release the gain is 1; there four phasors a frame apart, each
  // stepped four frames at a time, run side by side instead of one long dependency chain.
  const auto bodyStart = static_cast<std::size_t>(std::ceil(attackFrames));
  const auto bodyEnd = static_cast<std::size_t>(std::max(0.0, std::floor(releaseStart)));
  double s4r = sr, s4i = si;
  for (int k = 0; k < 2; ++k) {  // step^4 by squaring twice
    const double r = s4r * s4r - s4i * s4i;
    s4i = 2.0 * s4r * s4i;
    s4r = r;
  }
  while (i < count) {
    // The fast path needs four frames inside both the body and the buffer. The attack, the release
    // and leftovers of fewer than four frames take the slower path below.
    if (i >= bodyStart && i + 4 <= bodyEnd && f + 4 <= frames) {
      const std::size_t run = std::min(bodyEnd - i, frames - f) / 4 * 4;
      double ar[4], ai[4];
      ar[0] = zr, ai[0] = zi;
      for (int k = 1; k < 4; ++k) {
        ar[k] = ar[k - 1] * sr - ai[k - 1] * si;
        ai[k] = ar[k - 1] * si + ai[k - 1] * sr;
      }
      for (std::size_t j = 0; j < run; j += 4) {
        for (int k = 0; k < 4; ++k) {
          sink(f + j + static_cast<std::size_t>(k), static_cast<float>(ai[k]));
          const double r = ar[k] * s4r - ai[k] * s4i;
          ai[k] = ar[k] * s4i + ai[k] * s4r;
          ar[k] = r;
        }
      }
      // Phasor 0 has now advanced exactly `run` frames, so either path can carry on from it.
      zr = ar[0], zi = ai[0];
      i += run;
      f += run;
      if (f == frames) {
        if (!wrap) break;
        f = 0;
      }
      continue;
    }
    double gain = 1.0;
    if (i < attackFrames) gain = i / attackFrames;
    if (i >= releaseStart) gain *= (count - i) / releaseFrames;
    // The imaginary part is the sine that Mode describes.
    sink(f, static_cast<float>(zi * gain));
    const double r = zr * sr - zi * si;
    zi = zr * si + zi * sr;
    zr = r;
    ++i;
    if (++f == frames) {
      if (!wrap) break;
      f = 0;
    }
  }
}

}  // namespace

void AddMode(std::span<float> mono, double rate, double startSeconds, double lengthSeconds, const Mode& mode,
             bool wrap) {
  RenderMode(mono.size(), rate, startSeconds, lengthSeconds, mode, wrap, [&](std::size_t f, float v) { mono[f] += v; });
}

void AddModeStereo(std::span<float> stereo, double rate, double startSeconds, double lengthSeconds, const Mode& mode,
                   float left, float right, bool wrap) {
  RenderMode(stereo.size() / 2, rate, startSeconds, lengthSeconds, mode, wrap, [&](std::size_t f, float v) {
    stereo[2 * f] += v * left;
    stereo[2 * f + 1] += v * right;
  });
}

float Peak(std::span<const float> samples) {
  float peak = 0.f;
  for (float v : samples) peak = std::max(peak, std::fabs(v));
  return peak;
}

void Normalize(std::span<float> samples, float peak) {
  const float current = Peak(samples);
  // Silence or an empty buffer has no peak to divide by.
  if (current <= 0.f) return;
  const float scale = peak / current;
  for (float& v : samples) v *= scale;
}

float Rms(std::span<const float> samples) {
  if (samples.empty()) return 0.f;
  double sum = 0.0;
  for (float v : samples) sum += static_cast<double>(v) * v;
  return static_cast<float>(std::sqrt(sum / samples.size()));
}

void CrossfadeLoop(std::vector<float>& samples, int channels, std::size_t loopFrames, std::size_t fadeFrames) {
  const auto ch = static_cast<std::size_t>(channels);
  fadeFrames = std::min(fadeFrames, loopFrames);
  // A short buffer shortens the fade: 110 mono frames with a loop of 100 and a fade of 20 leave a
  // fade of 10. The buffer must hold at least loopFrames frames, as the subtraction is unsigned.
  if (samples.size() < (loopFrames + fadeFrames) * ch) fadeFrames = samples.size() / ch - loopFrames;
  for (std::size_t i = 0; i < fadeFrames; ++i) {
    // At frame 0 only the run-on is heard (it follows the loop's last frame exactly); by the end
    // of the fade only the original start.
    const double x = (i + 0.5) / fadeFrames;
    // The squares of the two gains add up to 1, which keeps the power level through the fade.
    const float in = static_cast<float>(std::sin(0.5 * kPi * x));
    const float out = static_cast<float>(std::cos(0.5 * kPi * x));
    for (std::size_t c = 0; c < ch; ++c) {
      float& head = samples[i * ch + c];
      head = head * in + samples[(loopFrames + i) * ch + c] * out;
    }
  }
  samples.resize(loopFrames * ch);
}

PeriodicCurve::PeriodicCurve(Rng& rng, double loopSeconds, double minHz, double maxHz, int count) {
  // At least one cycle per loop. For 6 s and 0.17..0.8 Hz the limits are 1.02 and 4.8, rounded to
  // 1 and 5 cycles.
  const double lo = std::max(1.0, std::round(minHz * loopSeconds));
  const double hi = std::max(lo, std::round(maxHz * loopSeconds));
  float total = 0.f;
  for (int i = 0; i < count; ++i) {
    Term t;
    // The random draws come in a fixed order of cycles, phase, amplitude; changing it would change
    // the sounds made from a given seed.
    const double cycles = std::round(lo + (hi - lo) * rng.Uniform());
    t.hz = cycles / loopSeconds;
    t.phase = rng.Uniform();
    t.amplitude = rng.Range(0.4f, 1.f);
    total += t.amplitude;
    m_terms.push_back(t);
  }
  // Dividing by the sum of the amplitudes keeps the curve within -1..1 even when all the sines
  // peak together.
  m_scale = total > 0.f ? 1.f / total : 0.f;
}

float PeriodicCurve::operator()(double seconds) const {
  float sum = 0.f;
  for (const Term& t : m_terms) sum += t.amplitude * Sin01(t.phase + t.hz * seconds);
  return sum * m_scale;
}

}  // namespace content::sound::synth
