/*
 * Pairs each sound name with its generator function and loop flag, and makes clips from that table
 * on demand. Get looks the name up in m_sounds, finds or creates the name's slot under m_mutex,
 * then generates under that slot's own lock and stores the result. The constructor fixes the rate,
 * seed and cancel flag handed to the generators. Once the flag is set, Get still returns stored
 * clips but gives nullptr for the rest.
 */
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

SoundLibrary::SoundLibrary(int sampleRate, std::uint32_t seed, std::span<const SoundInfo> sounds) : m_sounds(sounds) {
  // A rate outside 8000..192000 is replaced, not clamped: 4000 gives 44100, not 8000.
  m_params.sampleRate = sampleRate >= 8000 && sampleRate <= 192000 ? sampleRate : 44100;
  m_params.seed = seed;
  m_params.cancel = m_cancel.get();
}

std::shared_ptr<const audio::Clip> SoundLibrary::Get(std::string_view name, std::string* error) {
  const SoundInfo* info = nullptr;
  for (const SoundInfo& sound : m_sounds) {
    if (sound.name == name) info = &sound;
  }
  if (!info) {
    if (error) *error = fmt::format("sound: no generated sound is named '{}'", name);
    return nullptr;
  }
  std::shared_ptr<Slot> slot;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::shared_ptr<Slot>& entry = m_slots[std::string(name)];
    if (!entry) entry = std::make_shared<Slot>();
    slot = entry;
  }
  std::lock_guard<std::mutex> lock(slot->mutex);
  // A thread that waited here while another made the clip finds it ready. After a cancelled
  // attempt the slot is still empty.
  if (slot->clip) return slot->clip;
  auto cancelled = [&] {
    if (error) *error = fmt::format("sound: '{}' was not made: cancelled", name);
    return nullptr;
  };
  if (*m_cancel) return cancelled();
  auto clip = std::make_shared<const audio::Clip>(info->generate(m_params));
  // A generator stopped halfway returns an unfinished clip: it is not kept.
  if (*m_cancel) return cancelled();
  slot->clip = std::move(clip);
  return slot->clip;
}

}  // namespace content::sound
