#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "audio/Clip.h"
#include "content/sound/SoundGenerators.h"

namespace content::sound {

// Names of the game's clips, as the sound manager and the car's equipment ask for them.
inline constexpr std::string_view kClick = "Click";
inline constexpr std::string_view kMusic = "Music";
inline constexpr std::string_view kPick = "Pick";
inline constexpr std::string_view kWin = "Win";
inline constexpr std::string_view kFail = "Fail";
inline constexpr std::string_view kCoin = "Coin";
inline constexpr std::string_view kNoCoin = "NoCoin";
inline constexpr std::string_view kStarter = "Starter";
inline constexpr std::string_view kRain = "Rain";
inline constexpr std::string_view kThunder = "Thunder";
inline constexpr std::string_view kSirenWail = "SirenWail";
inline constexpr std::string_view kSirenYelp = "SirenYelp";
inline constexpr std::string_view kSirenHiLo = "SirenHiLo";
inline constexpr std::string_view kHorn = "Horn";
inline constexpr std::string_view kSignalTick = "SignalTick";
inline constexpr std::string_view kReverse = "Reverse";
inline constexpr std::string_view kEngineLoop = "EngineLoop";
inline constexpr std::string_view kSkid = "Skid";
inline constexpr std::string_view kWind = "Wind";
inline constexpr std::string_view kThump = "Thump";
inline constexpr std::string_view kCountTick = "CountTick";

struct SoundInfo {
  std::string_view name;
  audio::Clip (*generate)(const SoundParams&);
  bool loops;  // made to be played looping
};

// Every generated sound, in a fixed order.
std::span<const SoundInfo> AllSounds();
const SoundInfo* FindSound(std::string_view name);

// Generates clips on first use and keeps them. Owned by whoever loads the game's sounds (one
// per run); safe to call from loading threads: different clips are made at the same time, and
// two threads asking for one clip get the one made by whichever asked first.
class SoundLibrary {
 public:
  explicit SoundLibrary(int sampleRate = 44100, std::uint32_t seed = 1,
                        std::span<const SoundInfo> sounds = AllSounds());

  // The clip named `name`, or nullptr (with `error` set) for an unknown name or after Cancel().
  std::shared_ptr<const audio::Clip> Get(std::string_view name, std::string* error = nullptr);
  int SampleRate() const { return m_params.sampleRate; }

  // Stops the clips being made as soon as their generators look (the game is quitting); from
  // then on Get makes nothing. Clips already made stay.
  void Cancel() { *m_cancel = true; }
  bool IsCancelled() const { return *m_cancel; }
  // The flag Cancel() sets, for an owner that must cancel without knowing this type; it lives on
  // after the library.
  std::shared_ptr<std::atomic<bool>> CancelFlag() const { return m_cancel; }

 private:
  // One clip, made once; its own lock, so other clips are not held up while it is made.
  struct Slot {
    std::mutex mutex;
    std::shared_ptr<const audio::Clip> clip;
  };

  std::span<const SoundInfo> m_sounds;
  SoundParams m_params;
  std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
  std::mutex m_mutex;  // guards m_slots only, never held while generating
  std::unordered_map<std::string, std::shared_ptr<Slot>> m_slots;
};

}  // namespace content::sound
