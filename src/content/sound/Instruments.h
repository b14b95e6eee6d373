#pragma once

#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "content/sound/Synth.h"

// The instruments of the game's music and jingles: gamelan metallophones, gongs and hand drum,
// a modern drum kit and bass, a bamboo flute and brass. Each adds one note into a Track.
namespace content::sound::instruments {

// Left and right gains for a pan of -1 (left) .. 1 (right); the centre is full level on both.
inline void PanGains(float pan, float* left, float* right) {
  *left = std::fmin(1.f, 1.f - pan);
  *right = std::fmin(1.f, 1.f + pan);
}

// A mono or stereo buffer that notes are added into. With `wrap`, a note ringing past the end
// continues at the start, so a track rendered as one pass of a repeating piece loops exactly.
class Track {
 public:
  Track(int channels, int rate, double seconds, bool wrap);

  int Channels() const { return m_channels; }
  double Rate() const { return m_rate; }
  std::size_t Frames() const { return m_samples.size() / static_cast<std::size_t>(m_channels); }
  std::vector<float>& Samples() { return m_samples; }

  // Adds `value` at `frame`, panned (-1 left .. 1 right; the centre is full level on both sides).
  void Add(long long frame, float value, float pan) {
    const auto frames = static_cast<long long>(Frames());
    if (frame < 0 || frame >= frames) {
      if (!m_wrap || frames == 0) return;
      frame = ((frame % frames) + frames) % frames;
    }
    const auto f = static_cast<std::size_t>(frame);
    if (m_channels == 1) {
      m_samples[f] += value;
      return;
    }
    float left, right;
    PanGains(pan, &left, &right);
    m_samples[2 * f] += value * left;
    m_samples[2 * f + 1] += value * right;
  }
  void AddMode(double at, double length, const synth::Mode& mode, float pan);
  // Calls `voice(t)` for each frame from `at` for `seconds` (t = seconds since `at`, in order)
  // and adds what it returns.
  template <class Voice>
  void Render(double at, double seconds, float pan, Voice&& voice) {
    const auto first = static_cast<long long>(std::ceil(at * m_rate));
    const auto count = static_cast<long long>(seconds * m_rate);
    for (long long i = 0; i < count; ++i) {
      const double t = static_cast<double>(first + i) / m_rate - at;
      Add(first + i, voice(t), pan);
    }
  }

 private:
  int m_channels;
  double m_rate;
  bool m_wrap;
  std::vector<float> m_samples;
};

// Struck bronze bar (saron), damped by the player's hand after `ring` seconds. Played as a pair
// tuned a few hertz apart, as gamelan instruments are, for the shimmering beat.
void Metallophone(Track& track, double at, double hz, float level, float pan, double ring);
// Small kettle gong (bonang): rounder, shorter.
void Bonang(Track& track, double at, double hz, float level, float pan);
// The big hanging gong that closes each phrase.
void Gong(Track& track, double at, double hz, float level);
// Smaller hanging gong (kempul).
void Kempul(Track& track, double at, double hz, float level, float pan);

enum class Stroke { Dhe, Tung, Tak };  // hand drum: open low, middle, muted slap
void Kendang(Track& track, double at, Stroke stroke, float level, float pan, synth::Rng& rng);

void Kick(Track& track, double at, float level);
void Clap(Track& track, double at, float level, float pan, synth::Rng& rng);
void HiHat(Track& track, double at, float level, float pan, bool open, synth::Rng& rng);
void Shaker(Track& track, double at, float level, float pan, synth::Rng& rng);
void Bass(Track& track, double at, double duration, double hz, float level);

// Brass note; `darkness` 1 is a trumpet, 2 a muted trombone; `vibrato` is the depth (fraction
// of the frequency) that sets in after the attack.
void Brass(Track& track, double at, double duration, double hz, float level, float pan, float darkness, float vibrato);
// Chime or glockenspiel note.
void Bell(Track& track, double at, double hz, float level, float pan);

// Bamboo flute (suling) playing a phrase legato: each note glides into the next one that
// follows without a gap.
struct FluteNote {
  double at;        // seconds
  double duration;  // seconds
  double hz;
};
void Flute(Track& track, std::span<const FluteNote> notes, float level, float pan, synth::Rng& rng);

}  // namespace content::sound::instruments
