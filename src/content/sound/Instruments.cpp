/*
 * Synthesizes tuned percussion, drums and sustained voices into a Track's sample buffer. The
 * struck metal instruments are sums of decaying modes placed with Track::AddMode, while most drums
 * and the sustained voices hand Track::Render a lambda that computes one sample for time t. Those
 * lambdas keep phase, envelope and filter state between calls, so they rely on running once per
 * frame in time order. Phases count cycles, not radians. Noise comes from the caller's Rng, so
 * reordering hits changes the noise each one gets.
 */
#include "content/sound/Instruments.h"

#include <algorithm>

namespace content::sound::instruments {

using namespace synth;

// Any channel count other than 2 becomes mono. The length is cut to whole frames before it is
// multiplied by the channels: 0.5 s at 44100 in stereo gives 22050 frames, 44100 samples.
Track::Track(int channels, int rate, double seconds, bool wrap)
    : m_channels(channels == 2 ? 2 : 1), m_rate(rate), m_wrap(wrap) {
  m_samples.assign(static_cast<std::size_t>(seconds * rate) * static_cast<std::size_t>(m_channels), 0.f);
}

// A mono track ignores pan; a stereo one turns it into a left and a right gain.
void Track::AddMode(double at, double length, const Mode& mode, float pan) {
  if (m_channels == 1) {
    synth::AddMode(m_samples, m_rate, at, length, mode, m_wrap);
    return;
  }
  float l, r;
  PanGains(pan, &l, &r);
  AddModeStereo(m_samples, m_rate, at, length, mode, l, r, m_wrap);
}

// Two instruments struck together, set apart in the stereo field. The partner's offset is a fixed
// 3.2 Hz, not a ratio, so the two fundamentals beat 3.2 times a second on low and high notes
// alike.
void Metallophone(Track& track, double at, double hz, float level, float pan, double ring) {
  struct Partial {
    double ratio;
    float amplitude;
    double decay;  // seconds
  };
  // Free-bar modes of a bronze key, tuned by the smith near these ratios.
  static constexpr Partial kBar[] = {{1.0, 1.0f, 1.3}, {2.71, 0.26f, 0.38}, {5.18, 0.09f, 0.13}, {8.6, 0.035f, 0.05}};
  for (const Partial& p : kBar) {
    track.AddMode(at, ring, Mode{hz * p.ratio, level * p.amplitude, p.decay, 0.0008}, pan - 0.15f);
  }
  // The partner instrument, tuned slightly sharp.
  track.AddMode(at, ring, Mode{hz + 3.2, level * 0.7f, 1.2, 0.0008}, pan + 0.25f);
  // This overtone is scaled from the partner's own raised pitch, so it beats faster against its
  // counterpart: 3.2 * 2.71, about 8.7 times a second.
  track.AddMode(at, ring, Mode{(hz + 3.2) * 2.71, level * 0.15f, 0.35, 0.0008}, pan + 0.25f);
  // Mallet strike.
  track.AddMode(at, 0.03, Mode{std::min(hz * 11.3, 0.4 * track.Rate()), level * 0.12f, 0.004, 0.0003}, pan);
}

void Bonang(Track& track, double at, double hz, float level, float pan) {
  // Lengths are kept short: the bonang plays sixteenths, and each note's ring is masked by the
  // next few within well under a second.
  track.AddMode(at, 0.8, Mode{hz, level, 0.42, 0.001}, pan);
  track.AddMode(at, 0.5, Mode{hz * 2.01, level * 0.18f, 0.25, 0.001}, pan);
  track.AddMode(at, 0.4, Mode{hz * 2.93, level * 0.22f, 0.14, 0.001}, pan);
  track.AddMode(at, 0.25, Mode{hz * 4.1, level * 0.07f, 0.06, 0.0008}, pan);
  // Sits 2.1 Hz above the fundamental at half its level, which gives a slow beat that never
  // cancels the note fully at the start.
  track.AddMode(at, 0.6, Mode{hz + 2.1, level * 0.5f, 0.4, 0.001}, pan);
}

void Gong(Track& track, double at, double hz, float level) {
  // Two nearly equal lowest modes beat slowly: the gong's breathing.
  struct Partial {
    double hz;
    float amplitude;
    double decay;  // seconds
  };
  // Holds frequencies in hertz rather than ratios because the second mode is a fixed offset: 1.35
  // Hz apart gives one beat about every 0.74 s at any pitch.
  const Partial partials[] = {{hz, 1.0f, 3.6},         {hz + 1.35, 0.75f, 3.2}, {hz * 2.0, 0.32f, 2.2},
                              {hz * 2.43, 0.24f, 1.7}, {hz * 2.94, 0.2f, 1.25}, {hz * 3.62, 0.11f, 0.8},
                              {hz * 4.9, 0.05f, 0.45}, {hz * 6.3, 0.025f, 0.3}};
  for (const Partial& p : partials) track.AddMode(at, 8.0, Mode{p.hz, level * p.amplitude, p.decay, 0.018}, 0.f);
}

void Kempul(Track& track, double at, double hz, float level, float pan) {
  track.AddMode(at, 3.5, Mode{hz, level, 1.7, 0.006}, pan);
  // The 1.9 Hz offset makes this pair beat too, a little faster than the gong's.
  track.AddMode(at, 3.5, Mode{hz + 1.9, level * 0.6f, 1.5, 0.006}, pan);
  track.AddMode(at, 2.0, Mode{hz * 2.0, level * 0.25f, 0.9, 0.005}, pan);
  track.AddMode(at, 1.5, Mode{hz * 2.88, level * 0.14f, 0.5, 0.004}, pan);
}

// An exponential decay stepped once per frame: cheaper than exp() at every sample.
class Decay {
 public:
  Decay(double seconds, double rate) : m_step(std::exp(-1.0 / (seconds * rate))) {}
  // Returns the value before stepping it, so the first call gives exactly 1. After the
  // constructor's seconds have passed, the value is 1/e, about 0.37. An extra call in a frame
  // would speed up the decay.
  double Next() {
    const double v = m_value;
    m_value *= m_step;
    return v;
  }

 private:
  double m_step;
  double m_value = 1.0;
};

// Each stroke has its own synthesis: Dhe and Tung are sines with a falling pitch, Tak is a burst
// of filtered noise. Only Tak draws from rng.
void Kendang(Track& track, double at, Stroke stroke, float level, float pan, Rng& rng) {
  const double rate = track.Rate();
  switch (stroke) {
    case Stroke::Dhe: {
      double phase = 0.0;
      Decay sweep(0.03, rate), body(0.16, rate);
      track.Render(at, 0.6, pan, [&](double t) {
        // The pitch falls from 86 + 52 = 138 Hz towards 86 Hz. Adding up phase frame by frame
        // keeps the wave continuous while the frequency moves; multiplying t by the current
        // frequency would bend it wrongly.
        phase += (86.0 + 52.0 * sweep.Next()) / rate;
        // The 2 ms ramp lifts the sound from zero, since a sudden start would click.
        const double env = std::min(1.0, t / 0.002) * body.Next();
        return static_cast<float>(level * env * Sin01(phase));
      });
      track.AddMode(at, 0.2, Mode{265.0, level * 0.22f, 0.045, 0.001}, pan);
      break;
    }
    case Stroke::Tung: {
      double phase = 0.0;
      Decay sweep(0.02, rate), body(0.09, rate);
      track.Render(at, 0.4, pan, [&](double t) {
        phase += (196.0 + 26.0 * sweep.Next()) / rate;
        const double env = std::min(1.0, t / 0.0015) * body.Next();
        return static_cast<float>(0.8 * level * env * Sin01(phase));
      });
      break;
    }
    case Stroke::Tak: {
      Biquad band = Biquad::BandPass(1900.0, 1.1, rate);
      Decay body(0.018, rate);
      track.Render(at, 0.12, pan, [&](double t) {
        const double env = std::min(1.0, t / 0.0006) * body.Next();
        return static_cast<float>(level * 0.9 * env) * band.Process(rng.Bipolar());
      });
      track.AddMode(at, 0.15, Mode{430.0, level * 0.45f, 0.025, 0.0006}, pan);
      track.AddMode(at, 0.08, Mode{910.0, level * 0.2f, 0.01, 0.0004}, pan);
      break;
    }
  }
}

void Kick(Track& track, double at, float level) {
  const double rate = track.Rate();
  double phase = 0.0;
  Decay sweep(0.032, rate), body(0.2, rate), click(0.0015, rate);
  track.Render(at, 0.5, 0.f, [&](double t) {
    // Falls from 162 Hz towards 47 Hz with a 32 ms time constant, which makes the thump.
    phase += (47.0 + 115.0 * sweep.Next()) / rate;
    const double env = std::min(1.0, t / 0.0005) * body.Next();
    // The click has its own 1.5 ms decay outside the body envelope. Its sine starts at zero, so it
    // needs no ramp.
    return static_cast<float>(level * (env * Sin01(phase) + 0.25 * click.Next() * Sin01(1800.0 * t)));
  });
}

void Clap(Track& track, double at, float level, float pan, Rng& rng) {
  Biquad band = Biquad::BandPass(1250.0, 0.8, track.Rate());
  Biquad air = Biquad::HighPass(3500.0, 0.7, track.Rate());
  // Several hands a few milliseconds apart, then the room.
  constexpr double kBursts[3] = {0.0, 0.0085, 0.017};
  const double step = std::exp(-1.0 / (0.0032 * track.Rate()));
  const double tailStep = std::exp(-1.0 / (0.085 * track.Rate()));
  double burst = 0.0, tail = 0.75;
  int next = 0;
  track.Render(at, 0.35, pan, [&](double t) {
    // The count is tested first, so kBursts is not read past its end. Each hand resets the
    // envelope to 1 instead of adding to it; by the next one, 8.5 ms later, it has dropped to
    // about 0.07.
    if (next < 3 && t >= kBursts[next]) {
      burst = 1.0;
      ++next;
    }
    double env = burst;
    burst *= step;
    // The tail is stepped only from 24 ms on, so it enters at its full 0.75, well above the last
    // burst's remaining 0.11. Taking the larger of the two hands over without summing them.
    if (t >= 0.024) {
      env = std::max(env, tail);
      tail *= tailStep;
    }
    // One noise sample feeds both filters; a second draw would make body and air unrelated noises.
    const float n = rng.Bipolar();
    return static_cast<float>(level * env) * (1.6f * band.Process(n) + 0.35f * air.Process(n));
  });
}

void HiHat(Track& track, double at, float level, float pan, bool open, Rng& rng) {
  Biquad high = Biquad::HighPass(7200.0, 0.8, track.Rate());
  Decay body(open ? 0.17 : 0.024, track.Rate());
  // Both lengths outlast the decay enough that under 3% of the level is left at the cut: 0.6 s
  // against 0.17 s when open, 0.1 s against 0.024 s when closed.
  track.Render(at, open ? 0.6 : 0.1, pan, [&](double t) {
    const double env = std::min(1.0, t / 0.0004) * body.Next();
    return static_cast<float>(level * env) * high.Process(rng.Bipolar());
  });
}

void Shaker(Track& track, double at, float level, float pan, Rng& rng) {
  Biquad band = Biquad::BandPass(5600.0, 1.4, track.Rate());
  Decay body(0.028, track.Rate());
  track.Render(at, 0.09, pan, [&](double t) {
    // The 6 ms rise is far slower than the hi-hat's 0.4 ms and gives a soft swish instead of a
    // tick.
    const double env = std::min(1.0, t / 0.006) * body.Next();
    return static_cast<float>(level * 1.8 * env) * band.Process(rng.Bipolar());
  });
}

void Bass(Track& track, double at, double duration, double hz, float level) {
  const double rate = track.Rate();
  const double dt = hz / rate;
  double phase = 0.0;
  Svf filter;
  Decay pluck(0.085, rate);
  long long frame = 0;
  constexpr double kRelease = 0.03;  // seconds
  track.Render(at, duration + kRelease, 0.f, [&](double t) {
    // Plucked synth bass: a saw through a low-pass that closes quickly, over a sine sub.
    const double closing = pluck.Next();
    // The cutoff closes from 1670 Hz towards 170 Hz and is refreshed every 16 frames to save work.
    // Frame 0 passes the test, so the filter is set before its first sample. The pluck decay is
    // stepped outside this block to keep its timing.
    if ((frame++ & 15) == 0) {
      filter.Set(static_cast<float>(170.0 + 1500.0 * closing), 0.35f, static_cast<float>(rate));
    }
    // PolyBlep rounds off the saw's jump to reduce aliasing. It needs phase within 0 to 1, hence
    // the wrap below.
    const double saw = 2.0 * phase - 1.0 - PolyBlep(phase, dt);
    const float low = filter.Process(static_cast<float>(saw));
    const double sub = Sin01(phase);
    phase += dt;
    if (phase >= 1.0) phase -= 1.0;
    double env = std::min(1.0, t / 0.003);
    // Rendering runs kRelease past the duration to leave room for this fade; 15 ms after the
    // note's end the level is halved.
    if (t > duration) env *= std::max(0.0, 1.0 - (t - duration) / kRelease);
    return static_cast<float>(level * env * (0.55 * low + 0.65 * sub));
  });
}

void Brass(Track& track, double at, double duration, double hz, float level, float pan, float darkness, float vibrato) {
  const double rate = track.Rate();
  // Keeps the highest harmonic within 0.42 of the sample rate, below the half where it would
  // alias. At 44100, a 2000 Hz note gets 9 harmonics and a 220 Hz note the full 18.
  const int harmonics = std::max(1, std::min(18, static_cast<int>(0.42 * rate / hz)));
  constexpr double kRelease = 0.07;  // seconds
  std::vector<float> weights(static_cast<std::size_t>(harmonics));
  double phase = 0.0;
  long long frame = 0;
  track.Render(at, duration + kRelease, pan, [&](double t) {
    if ((frame++ & 31) == 0) {
      // The lip buzz brightens as the note speaks, then mellows a little.
      const double open = std::min(1.0, t / 0.06);
      // A larger roll weakens the upper harmonics. It drops from 1.5 to about 0.56 times darkness
      // in the first 60 ms, then climbs by 0.12 times darkness a second.
      const double roll = darkness * (1.5 - 0.95 * open + 0.12 * t);
      float norm = 0.f;
      for (int k = 0; k < harmonics; ++k) {
        weights[static_cast<std::size_t>(k)] = static_cast<float>(std::exp(-k * roll * 0.45) / (1.0 + 0.15 * k));
        norm += weights[static_cast<std::size_t>(k)];
      }
      // Weights are scaled to sum to 1, so a change of brightness does not raise the peak. The
      // first weight is 1 before scaling, so norm cannot be zero.
      for (float& w : weights) w /= norm;
    }
    // Vibrato is a fraction of the pitch; it waits 0.18 s and reaches full depth at 0.38 s, so
    // short notes stay straight.
    const double vib = t > 0.18 ? vibrato * std::min(1.0, (t - 0.18) / 0.2) * Sin01(5.3 * t) : 0.0;
    phase += hz * (1.0 + vib) / rate;
    double sum = 0.0;
    for (int k = 0; k < harmonics; ++k) sum += weights[static_cast<std::size_t>(k)] * Sin01((k + 1) * phase);
    double env = std::min(1.0, t / 0.025);
    env *= 0.85 + 0.15 * std::exp(-t / 0.12);
    if (t > duration) env *= std::max(0.0, 1.0 - (t - duration) / kRelease);
    return static_cast<float>(level * env * sum * 2.2);
  });
}

void Bell(Track& track, double at, double hz, float level, float pan) {
  struct Partial {
    double ratio;
    float amplitude;
    double decay;  // seconds
  };
  static constexpr Partial kChime[] = {
      {1.0, 1.0f, 0.5}, {2.0, 0.32f, 0.25}, {3.0, 0.1f, 0.12}, {4.17, 0.09f, 0.08}, {5.43, 0.04f, 0.05}};
  for (const Partial& p : kChime) {
    // Partials near or above half the sample rate would fold back as false tones, so they are left
    // out. At 44100 the limit is 19845 Hz: a 4000 Hz bell loses its 5.43 partial but keeps 4.17.
    if (hz * p.ratio < 0.45 * track.Rate()) {
      track.AddMode(at, 2.5, Mode{hz * p.ratio, level * p.amplitude, p.decay, 0.0005}, pan);
    }
  }
}

// Renders the whole phrase in one pass, so phase and filter state carry over from note to note.
// Notes must be in time order, because current only moves forward and the last note sets the end.
void Flute(Track& track, std::span<const FluteNote> notes, float level, float pan, Rng& rng) {
  if (notes.empty()) return;
  const double rate = track.Rate();
  constexpr double kGlide = 0.035;   // seconds between legato notes
  constexpr double kRelease = 0.09;  // seconds
  const double start = notes.front().at;
  const double end = notes.back().at + notes.back().duration + kRelease;
  std::size_t current = 0;
  double phase = 0.0;
  Svf breath;
  double breathHz = 0.0;
  track.Render(start, end - start, pan, [&](double rel) {
    const double t = start + rel;
    while (current + 1 < notes.size() && t >= notes[current + 1].at) ++current;
    const FluteNote& note = notes[current];
    const double since = t - note.at;
    // Glide in from the previous note when it ran up to this one.
    double hz = note.hz;
    bool legato = false;
    if (current > 0) {
      const FluteNote& prev = notes[current - 1];
      // Overlapping notes count as legato too, since their gap is negative. A note ending at 1.50
      // s and one starting at 1.51 s are joined.
      legato = note.at - (prev.at + prev.duration) < 0.02;
      if (legato && since < kGlide) {
        const double u = since / kGlide;
        // The raised cosine leaves the old pitch and reaches the new one smoothly, passing the
        // midpoint halfway through the glide.
        hz = prev.hz + (note.hz - prev.hz) * (0.5 - 0.5 * std::cos(kPi * u));
      }
    }
    double env;
    if (since < 0.0) {
      env = 0.0;  // a rest between notes
    } else {
      // A legato note enters at three quarters of its level, as the breath does not stop; a fresh
      // one rises from silence.
      env = legato ? 0.75 + 0.25 * std::min(1.0, since / 0.04) : std::min(1.0, since / 0.035);
      if (since > note.duration) {
        const bool joined = current + 1 < notes.size() && notes[current + 1].at - t < 0.02;
        if (!joined) env *= std::max(0.0, 1.0 - (since - note.duration) / kRelease);
      }
    }
    // Driven by phrase time t, not since, so the vibrato cycle runs on across notes while its
    // depth starts anew on each.
    const double vib = since > 0.22 ? 0.005 * std::min(1.0, (since - 0.22) / 0.25) * Sin01(5.6 * t) : 0.0;
    phase += hz * (1.0 + vib) / rate;
    // Harmonics 2 to 4 from the fundamental's sine and cosine (multiple-angle identities).
    const double s1 = Sin01(phase), c1 = Sin01(phase + 0.25);
    const double s2 = 2.0 * s1 * c1, c2 = 1.0 - 2.0 * s1 * s1;
    const double s3 = s1 * (3.0 - 4.0 * s1 * s1), s4 = 2.0 * s2 * c2;
    const double tone = s1 + 0.22 * s2 + 0.09 * s3 + 0.035 * s4;
    // The filter is set again only when the pitch changes: on each frame of a glide, once for a
    // held note. Starting breathHz at 0 makes the first frame set it.
    if (hz != breathHz) {
      breathHz = hz;
      breath.Set(static_cast<float>(std::min(2.4 * hz, 0.4 * rate)), 0.6f, static_cast<float>(rate));
    }
    float band = 0.f;
    breath.Process(rng.Bipolar(), &band);
    // Extra breath noise marks a freshly blown note. It has faded to almost nothing by the 0.15 s
    // cutoff, so the cut leaves no audible step.
    const double chiff = since >= 0.0 && since < 0.15 && !legato ? 0.5 * std::exp(-since / 0.025) : 0.0;
    return static_cast<float>(level * env * (0.8 * tone + (0.1 + chiff) * band));
  });
}

}  // namespace content::sound::instruments
