#include "content/sound/SoundLibrary.h"

#include <fmt/format.h>

#include <array>

namespace content::sound {
namespace {

constexpr std::array<SoundInfo, 21> kSounds = {{
    {kClick, MakeClick, false},
    {kMusic, MakeMusic, true},
    {kPick, MakePick, false},
    {kWin, MakeWin, false},
    {kFail, MakeFail, false},
    {kCoin, MakeCoin, false},
    {kNoCoin, MakeNoCoin, false},
    {kStarter, MakeStarter, false},
    {kRain, MakeRain, true},
    {kThunder, MakeThunder, false},
    {kSirenWail, MakeSirenWail, true},
    {kSirenYelp, MakeSirenYelp, true},
    {kSirenHiLo, MakeSirenHiLo, true},
    {kHorn, MakeHorn, true},
    {kSignalTick, MakeSignalTick, true},
    {kReverse, MakeReverseBeep, true},
    {kEngineLoop, MakeEngineLoop, true},
    {kSkid, MakeSkid, true},
    {kWind, MakeWind, true},
    {kThump, MakeThump, false},
    {kCountTick, MakeCountTick, false},
}};

}  // namespace

std::span<const SoundInfo> AllSounds() { return kSounds; }

const SoundInfo* FindSound(std::string_view name) {
  for (const SoundInfo& info : kSounds) {
    if (info.name == name) return &info;
  }
  return nullptr;
}

SoundLibrary::SoundLibrary(int sampleRate, std::uint32_t seed) {
  m_params.sampleRate = sampleRate >= 8000 && sampleRate <= 192000 ? sampleRate : 44100;
  m_params.seed = seed;
}

std::shared_ptr<const audio::Clip> SoundLibrary::Get(std::string_view name, std::string* error) {
  const SoundInfo* info = FindSound(name);
  if (!info) {
    if (error) *error = fmt::format("sound: no generated sound is named '{}'", name);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_clips.find(std::string(name));
  if (it != m_clips.end()) return it->second;
  auto clip = std::make_shared<const audio::Clip>(info->generate(m_params));
  m_clips.emplace(std::string(name), clip);
  return clip;
}

}  // namespace content::sound
