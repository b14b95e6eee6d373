#pragma once

// Measurements the sound tests make on generated clips: pitch, loop seams, levels.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "audio/Clip.h"

namespace content::sound::analysis {

// One channel of a clip.
inline std::vector<float> Channel(const audio::Clip& clip, int channel) {
  std::vector<float> out(clip.FrameCount());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = clip.Sample(i, channel);
  return out;
}

// The clip played `times` times in a row, as a looping source plays it.
inline std::vector<float> Tiled(const std::vector<float>& x, int times) {
  std::vector<float> out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), x.begin(), x.end());
  return out;
}

inline double Rms(const std::vector<float>& x, std::size_t from, std::size_t to) {
  to = std::min(to, x.size());
  if (to <= from) return 0.0;
  double sum = 0.0;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

// Fundamental frequency of x[from, from + window) by normalised autocorrelation, searched
// between minHz and maxHz: the shortest lag whose correlation is within 10% of the best, so a
// harmonic-rich tone is not mistaken for its octave below. 0 when nothing periodic is found.
inline double EstimatePitch(const std::vector<float>& x, int rate, std::size_t from, std::size_t window, double minHz,
                            double maxHz) {
  const auto minLag = static_cast<std::size_t>(std::floor(rate / maxHz));
  const auto maxLag = static_cast<std::size_t>(std::ceil(rate / minHz));
  if (from + window + maxLag + 1 > x.size()) return 0.0;
  std::vector<double> r(maxLag + 2, 0.0);
  double best = 0.0;
  for (std::size_t lag = minLag; lag <= maxLag + 1; ++lag) {
    double xy = 0.0, xx = 0.0, yy = 0.0;
    for (std::size_t i = from; i < from + window; ++i) {
      xy += static_cast<double>(x[i]) * x[i + lag];
      xx += static_cast<double>(x[i]) * x[i];
      yy += static_cast<double>(x[i + lag]) * x[i + lag];
    }
    r[lag] = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
    best = std::max(best, r[lag]);
  }
  if (best < 0.5) return 0.0;
  for (std::size_t lag = minLag + 1; lag <= maxLag; ++lag) {
    if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
      // Parabolic refinement of the peak.
      const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
      const double denom = a - 2 * b + c;
      const double shift = std::fabs(denom) > 1e-12 ? 0.5 * (a - c) / denom : 0.0;
      return rate / (static_cast<double>(lag) + shift);
    }
  }
  return 0.0;
}

// Pitch every `hop` frames.
inline std::vector<double> PitchTrack(const std::vector<float>& x, int rate, std::size_t window, std::size_t hop,
                                      double minHz, double maxHz) {
  std::vector<double> track;
  for (std::size_t from = 0; from + window + rate / static_cast<std::size_t>(minHz) + 2 < x.size(); from += hop) {
    track.push_back(EstimatePitch(x, rate, from, window, minHz, maxHz));
  }
  return track;
}

// Number of upward crossings of the midpoint between a curve's extremes, with hysteresis.
inline int CountCycles(const std::vector<double>& track) {
  const auto [lo, hi] = std::minmax_element(track.begin(), track.end());
  const double mid = 0.5 * (*lo + *hi), band = 0.15 * (*hi - *lo);
  int cycles = 0;
  bool high = track.front() > mid;
  for (double v : track) {
    if (!high && v > mid + band) {
      high = true;
      ++cycles;
    } else if (high && v < mid - band) {
      high = false;
    }
  }
  return cycles;
}

// How a loop joins: the step from its last sample to its first, against the largest step found
// near the seam inside the clip. A seamless loop's join is no bigger than its own steps.
struct Seam {
  double jump;       // |x[0] - x[n-1]|
  double localStep;  // largest |x[i+1] - x[i]| within `window` frames of either end
};
inline Seam MeasureSeam(const std::vector<float>& x, std::size_t window) {
  Seam s{std::fabs(static_cast<double>(x.front()) - x.back()), 0.0};
  window = std::min(window, x.size() / 2);
  for (std::size_t i = 0; i + 1 < window; ++i) {
    s.localStep = std::max(s.localStep, static_cast<double>(std::fabs(x[i + 1] - x[i])));
    const std::size_t j = x.size() - 1 - i;
    s.localStep = std::max(s.localStep, static_cast<double>(std::fabs(x[j] - x[j - 1])));
  }
  return s;
}
inline bool IsSeamless(const Seam& s) { return s.jump <= 1.05 * s.localStep + 1e-4; }

}  // namespace content::sound::analysis
