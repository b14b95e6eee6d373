#pragma once

#include <atomic>
#include <cstdint>

#include "audio/Clip.h"

// Every sound of the game, made by code. Each generator is deterministic for a given seed and
// renders at the sample rate it is given. Loops (sirens, horn, engine, skid, wind, rain, signal
// tick, reversing beep, music) join their last sample to their first without a jump.
namespace content::sound {

struct SoundParams {
  int sampleRate = 44100;  // Hz
  std::uint32_t seed = 1;
  // Set to true (from any thread) to stop a generator early, as when the game quits while the
  // clips are still being made; what it returns then is unfinished and must be thrown away.
  const std::atomic<bool>* cancel = nullptr;
};

// Long generators ask this in their loops, a few milliseconds of work apart.
inline bool IsCancelled(const SoundParams& params) {
  return params.cancel && params.cancel->load(std::memory_order_relaxed);
}

// The engine loop is recorded at this engine speed; play it at pitch rpm / kEngineLoopRpm.
inline constexpr float kEngineLoopRpm = 1800.f;  // rpm
// One cycle of each siren sweep.
inline constexpr double kWailCycleSeconds = 4.0;
inline constexpr double kYelpCycleSeconds = 0.3;
inline constexpr double kHiLoToneSeconds = 0.5;  // each of the two tones
// Turn-signal tick clip: relay on at 0, off at kSignalOffSeconds, loop length kSignalLoopSeconds
// (one blink cycle of the lamps).
inline constexpr double kSignalOffSeconds = 0.18;
inline constexpr double kSignalLoopSeconds = 0.375;
// Music loop: 32 bars at 120 beats a minute.
inline constexpr double kMusicBeatsPerMinute = 120.0;
inline constexpr int kMusicBars = 32;

// Police car equipment.
audio::Clip MakeSirenWail(const SoundParams& params);
audio::Clip MakeSirenYelp(const SoundParams& params);
audio::Clip MakeSirenHiLo(const SoundParams& params);
audio::Clip MakeHorn(const SoundParams& params);
audio::Clip MakeSignalTick(const SoundParams& params);
audio::Clip MakeReverseBeep(const SoundParams& params);

// Driving.
audio::Clip MakeEngineLoop(const SoundParams& params);
audio::Clip MakeStarter(const SoundParams& params);
audio::Clip MakeSkid(const SoundParams& params);
audio::Clip MakeWind(const SoundParams& params);
audio::Clip MakeThump(const SoundParams& params);

// Interface.
audio::Clip MakeClick(const SoundParams& params);
audio::Clip MakePick(const SoundParams& params);
audio::Clip MakeWin(const SoundParams& params);
audio::Clip MakeFail(const SoundParams& params);
audio::Clip MakeCoin(const SoundParams& params);
audio::Clip MakeNoCoin(const SoundParams& params);
audio::Clip MakeCountTick(const SoundParams& params);

// Weather.
audio::Clip MakeRain(const SoundParams& params);
audio::Clip MakeThunder(const SoundParams& params);

// Background music (stereo).
audio::Clip MakeMusic(const SoundParams& params);

}  // namespace content::sound
