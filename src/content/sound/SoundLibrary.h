#pragma once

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
// per run); safe to call from a loading thread.
class SoundLibrary {
 public:
  explicit SoundLibrary(int sampleRate = 44100, std::uint32_t seed = 1);

  // The clip named `name`, or nullptr (with `error` set) for an unknown name.
  std::shared_ptr<const audio::Clip> Get(std::string_view name, std::string* error = nullptr);
  int SampleRate() const { return m_params.sampleRate; }

 private:
  SoundParams m_params;
  std::mutex m_mutex;
  std::unordered_map<std::string, std::shared_ptr<const audio::Clip>> m_clips;
};

}  // namespace content::sound
