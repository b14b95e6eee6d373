// The background music: an upbeat 64-second loop in a pelog scale. Gamelan metallophones, gongs
// and hand drum play the old way (a core melody on the saron, interlocking figuration on the
// bonang, a big gong closing every eight bars) over a modern kit and synth bass, with a bamboo
// flute carrying the tune. The parts are written below in the number notation gamelan players
// use, and rendered by the instruments in Instruments.cpp.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "content/sound/Instruments.h"
#include "content/sound/SoundGenerators.h"
#include "content/sound/Synth.h"

namespace content::sound {
namespace {

using namespace synth;
using namespace instruments;

// Pelog tuning: cents of degrees 1..7 above degree 1. Not equal temperament: the small and large
// steps are what make it sound like pelog.
constexpr double kPelogCents[7] = {0.0, 120.0, 270.0, 540.0, 690.0, 780.0, 960.0};
constexpr double kDegreeOneHz = 164.81;  // E3: degree 1 of the middle octave

double PelogHz(int degree, int octave) {
  return kDegreeOneHz * std::pow(2.0, octave + kPelogCents[degree - 1] / 1200.0);
}

// One note of a part, in steps of the part's grid.
struct Note {
  int step;
  int length;  // steps
  int degree;  // 1..7
  int octave;  // relative to the part's own octave
};

// Number notation, one token per step: a degree 1..7 with ' (octave up) or , (octave down)
// marks, '-' holds the previous note, '.' is a rest; '|' separates bars for the reader.
std::vector<Note> ParseCipher(std::string_view text) {
  std::vector<Note> notes;
  int step = 0;
  std::size_t i = 0;
  bool holding = false;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '|' || c == '\n') {
      ++i;
      continue;
    }
    if (c >= '1' && c <= '7') {
      Note n{step, 1, c - '0', 0};
      ++i;
      while (i < text.size() && (text[i] == '\'' || text[i] == ',')) {
        n.octave += text[i] == '\'' ? 1 : -1;
        ++i;
      }
      notes.push_back(n);
      holding = true;
    } else {
      if (c == '-' && holding && !notes.empty()) {
        ++notes.back().length;
      } else {
        holding = false;
      }
      ++i;
    }
    ++step;
  }
  return notes;
}

constexpr double kBeat = 60.0 / kMusicBeatsPerMinute;  // seconds
constexpr double kBar = 4.0 * kBeat;
constexpr double kSixteenth = kBeat / 4.0;
constexpr double kEighth = kBeat / 2.0;

// The core melody (saron), one note a beat, eight bars that repeat through the piece. Its bars
// follow the bass roots 1 1 6 6 3 5 2 1.
constexpr std::string_view kBalungan =
    "1 3 2 3 | 1 5 3 2 | 6, 1 6, 5, | 6, 3 5 6 | 3 5 3 2 | 5 6 5 3 | 2 3 2 1 | 1 2 3 .";
constexpr int kRoots[8] = {1, 1, 6, 6, 3, 5, 2, 1};

// Flute tunes, one token an eighth note.
constexpr std::string_view kFluteA =
    "3 - 5 - 6 5 3 - | 2 - 1 - 2 3 2 1 | 6, - 1 - 3 - 2 1 | 6, - - - - - 5, 6, |"
    "3 - 2 3 5 - 3 2 | 5 - 6 - 5 3 2 3 | 2 - - 1 2 - 3 - | 1 - - - - - - . ";
constexpr std::string_view kFluteB =
    "5 6 1' - 6 5 6 - | 5 3 2 3 5 - - - | 6 - 5 6 1' - 2' - | 1' 6 5 - 6 - - - |"
    "3 5 6 5 3 - 2 3 | 5 - - 6 5 3 5 - | 3 2 1 2 3 - 2 - | 1 - - - 2 3 5 - ";

// Position in the pelog bem five-tone set (1 2 3 5 6) counted across octaves, for figuration.
int BemIndex(int degree, int octave) {
  static constexpr int kPos[8] = {0, 0, 1, 2, 2, 3, 4, 4};  // degree 4 and 7 fold down
  return octave * 5 + kPos[degree];
}
double BemHz(int index, int octaveOffset) {
  static constexpr int kDegrees[5] = {1, 2, 3, 5, 6};
  const int octave = (index >= 0 ? index / 5 : (index - 4) / 5);
  const int pos = index - octave * 5;
  return PelogHz(kDegrees[pos], octave + octaveOffset);
}

enum class Section { Opening, Tune, Lift, Breakdown, Build };
Section SectionOf(int bar) {
  if (bar < 8) return Section::Opening;
  if (bar < 16) return Section::Tune;
  if (bar < 24) return Section::Lift;
  if (bar < 28) return Section::Breakdown;
  return Section::Build;
}

bool Hit(std::string_view pattern, int step) {
  return step < static_cast<int>(pattern.size()) && pattern[static_cast<std::size_t>(step)] != '.';
}

constexpr std::size_t kCancelCheckFrames = 1 << 15;  // about 0.7 s of sound, a few ms of work

// A small hall added to channel `c` of an interleaved stereo loop: four damped combs in
// parallel into two all-passes (the classic Schroeder layout). It runs over the loop's last two
// seconds first to settle, so the tail at the loop point carries on into the start. Each sample
// is read before it is replaced and the settling pass only reads, so it mixes in place.
void AddHall(std::vector<float>& stereo, int c, std::size_t frames, double rate, double spread, const SoundParams& p) {
  constexpr double kCombMs[4] = {29.7, 37.1, 41.1, 43.7};
  constexpr double kPassMs[2] = {5.0, 1.7};
  constexpr float kFeedback = 0.8f, kDamp = 0.38f, kSend = 0.25f, kReturn = 0.3f;
  std::size_t combLength[4], passLength[2];
  std::vector<float> combLine[4], passLine[2];
  for (int k = 0; k < 4; ++k) {
    combLength[k] = static_cast<std::size_t>((kCombMs[k] / 1000.0 + spread) * rate);
    combLine[k].assign(combLength[k], 0.f);
  }
  for (int k = 0; k < 2; ++k) {
    passLength[k] = static_cast<std::size_t>((kPassMs[k] / 1000.0 + spread) * rate);
    passLine[k].assign(passLength[k], 0.f);
  }
  float* comb[4] = {combLine[0].data(), combLine[1].data(), combLine[2].data(), combLine[3].data()};
  float* pass[2] = {passLine[0].data(), passLine[1].data()};
  std::size_t combPos[4] = {0, 0, 0, 0}, passPos[2] = {0, 0};
  float store[4] = {0.f, 0.f, 0.f, 0.f};
  Biquad lowCut = Biquad::HighPass(220.0, 0.7, rate);
  const std::size_t settle = std::min(frames, static_cast<std::size_t>(2.0 * rate));
  float* io = stereo.data() + c;
  std::size_t i = frames - settle;
  for (std::size_t k = 0; k < settle + frames; ++k, ++i) {
    if (k % kCancelCheckFrames == 0 && IsCancelled(p)) return;
    if (i == frames) i = 0;
    const float in = kSend * lowCut.Process(io[2 * i]);
    float out = 0.f;
    for (int j = 0; j < 4; ++j) {
      const float y = comb[j][combPos[j]];
      store[j] = y * (1.f - kDamp) + store[j] * kDamp;  // damping: highs die first
      comb[j][combPos[j]] = in + store[j] * kFeedback;
      if (++combPos[j] == combLength[j]) combPos[j] = 0;
      out += y;
    }
    for (int j = 0; j < 2; ++j) {
      const float buffered = pass[j][passPos[j]];
      pass[j][passPos[j]] = out + buffered * 0.5f;
      if (++passPos[j] == passLength[j]) passPos[j] = 0;
      out = buffered - out;
    }
    if (k >= settle) io[2 * i] += kReturn * out;
  }
}

}  // namespace

audio::Clip MakeMusic(const SoundParams& p) {
  const double length = kMusicBars * kBar;  // seconds
  // Two stereo buses over one pass of the loop; notes ringing past the end wrap to the start.
  // `room` feeds the reverb, `close` stays dry (kick, bass, hats).
  Track room(2, p.sampleRate, length, true);
  Track close(2, p.sampleRate, length, true);
  Rng rng(p.seed * 2246822519u + 3266489917u);

  const std::vector<Note> balungan = ParseCipher(kBalungan);
  const std::vector<Note> fluteA = ParseCipher(kFluteA);
  const std::vector<Note> fluteB = ParseCipher(kFluteB);

  for (int bar = 0; bar < kMusicBars; ++bar) {
    if (IsCancelled(p)) return {};
    const double barStart = bar * kBar;
    const Section section = SectionOf(bar);
    const int cycleBar = bar % 8;
    const bool quiet = section == Section::Breakdown;

    // Gong at the head of every eight bars, kempul answering in between.
    if (cycleBar == 0) Gong(room, barStart, PelogHz(3, -2), 0.62f);
    if (cycleBar % 2 == 0 && cycleBar != 0) {
      Kempul(room, barStart + 2 * kBeat, PelogHz(kRoots[cycleBar], 0), 0.28f, 0.1f);
    }

    // Saron: the core melody, each key damped as the next is struck.
    for (const Note& n : balungan) {
      if (n.step / 4 != cycleBar) continue;
      const double at = barStart + (n.step % 4) * kBeat;
      Metallophone(room, at, PelogHz(n.degree, n.octave + 1), quiet ? 0.26f : 0.32f, -0.35f, kBeat * n.length + 0.08);
    }

    // Bonang: interlocking figuration circling each coming melody note and landing on it,
    // shared between two players (alternate sixteenths, left and right).
    const bool figuration = section != Section::Opening || cycleBar >= 4;
    for (int beat = 0; beat < 4; ++beat) {
      const int step = cycleBar * 4 + beat;
      int target = -1;
      for (const Note& n : balungan) {
        if (n.step <= step) target = BemIndex(n.degree, n.octave);
      }
      if (target < 0) continue;
      const double beatTime = barStart + beat * kBeat;
      if (!figuration || quiet) {
        Bonang(room, beatTime, BemHz(target, 2), 0.14f, 0.4f);
        continue;
      }
      const int lift = section == Section::Lift ? 1 : 0;
      const int figure[4] = {target + 1 + lift, target, target + 1, target - lift};
      for (int s = 0; s < 4; ++s) {
        const float pan = s % 2 ? 0.55f : 0.25f;
        Bonang(room, beatTime + s * kSixteenth, BemHz(figure[s], 2), s == 0 ? 0.17f : 0.13f, pan);
      }
    }

    // Hand drum, every bar.
    constexpr std::string_view kKendang = "D..TK..D..D.K.Tk";
    for (int s = 0; s < 16; ++s) {
      const char c = kKendang[static_cast<std::size_t>(s)];
      const double at = barStart + s * kSixteenth;
      if (c == 'D') Kendang(room, at, Stroke::Dhe, 0.42f, -0.15f, rng);
      if (c == 'T') Kendang(room, at, Stroke::Tung, 0.3f, -0.15f, rng);
      if (c == 'K') Kendang(room, at, Stroke::Tak, 0.3f, -0.2f, rng);
      if (c == 'k') Kendang(room, at, Stroke::Tak, 0.16f, -0.2f, rng);
    }

    // Kit.
    if (!quiet) {
      const std::string_view kick = section == Section::Build ? "x...x...x...x..." : "x.....x.x..x....";
      const bool claps = section != Section::Opening;
      const bool hats = section != Section::Opening || cycleBar >= 2;
      for (int s = 0; s < 16; ++s) {
        const double at = barStart + s * kSixteenth;
        if (Hit(kick, s)) Kick(close, at, 0.85f);
        if (claps && (s == 4 || s == 12)) Clap(room, at, 0.32f, 0.05f, rng);
        if (hats && s % 2 == 0) HiHat(close, at, s == 14 ? 0.12f : 0.16f, 0.3f, s == 14, rng);
      }
      if (bar == kMusicBars - 1) {  // fill into the top of the loop
        for (int s = 8; s < 16; ++s) Kendang(room, barStart + s * kSixteenth, Stroke::Tak, 0.2f + 0.02f * s, 0.1f, rng);
      }
    }
    if (section == Section::Lift || section == Section::Breakdown) {
      for (int s = 0; s < 16; ++s) {
        Shaker(close, barStart + s * kSixteenth, s % 2 ? 0.11f : 0.06f, -0.4f, rng);
      }
    }

    // Bass on the bar's root; one long note a bar in the breakdown.
    const double root = PelogHz(kRoots[cycleBar], -1);
    if (quiet) {
      Bass(close, barStart, kBar - 0.05, root, 0.45f);
    } else {
      struct BassHit {
        int step, length, octave;
      };
      static constexpr BassHit kLine[] = {{0, 3, 0},  {3, 2, 0},  {6, 2, 1}, {8, 2, 0},
                                          {11, 1, 0}, {12, 2, 1}, {14, 2, 0}};
      for (const BassHit& h : kLine) {
        Bass(close, barStart + h.step * kSixteenth, h.length * kSixteenth - 0.02, root * (h.octave ? 2.0 : 1.0), 0.5f);
      }
    }
  }

  // Flute: the first tune over bars 9-16, the second over 17-24, the second's closing half
  // again in the build.
  auto playFlute = [&](const std::vector<Note>& tune, int firstBar, int fromBar, int bars) {
    if (IsCancelled(p)) return;
    std::vector<FluteNote> notes;
    for (const Note& n : tune) {
      const int bar = n.step / 8;
      if (bar < fromBar || bar >= fromBar + bars) continue;
      const double at = (firstBar - fromBar) * kBar + n.step * kEighth;
      notes.push_back({at, n.length * kEighth - 0.03, PelogHz(n.degree, n.octave + 2)});
    }
    Flute(room, notes, 0.3f, 0.1f, rng);
  };
  playFlute(fluteA, 8, 0, 8);
  playFlute(fluteB, 16, 0, 8);
  playFlute(fluteB, 28, 4, 4);

  // The room bus gets a hall, slightly different on each side for width; then the dry bus.
  const double rate = p.sampleRate;
  const std::size_t frames = room.Frames();
  std::vector<float>& mix = room.Samples();
  for (int c = 0; c < 2; ++c) {
    AddHall(mix, c, frames, rate, c == 0 ? 0.0 : 0.00052, p);
  }
  if (IsCancelled(p)) return {};

  const std::vector<float>& dry = close.Samples();
  for (std::size_t i = 0; i < mix.size(); ++i) mix[i] += dry[i];
  Normalize(mix, 1.f);
  for (float& v : mix) v = SoftClip(1.3f * v);
  // Kept well under the effects: the siren and horn must cut through it.
  Normalize(mix, 0.6f);
  return ToClip("Music", p.sampleRate, 2, std::move(room.Samples()));
}

}  // namespace content::sound
