#include "content/scenes/SoundClips.h"

#include <array>
#include <chrono>
#include <vector>

#include "platform/Log.h"

#include "content/sound/SoundLibrary.h"

namespace content::scenes {
namespace {

// In the order the sources sit on the manager: quick interface sounds first, the long tune last.
constexpr std::array<std::string_view, 9> kClipNames = {"Click", "Music", "Pick", "Win", "Fail",
                                                        "Coin",  "NoCoin", "Starter", "Rain"};

std::shared_ptr<const audio::Clip> Make(content::sound::SoundLibrary& library, std::string_view name) {
  std::string error;
  auto clip = library.Get(name, &error);
  if (!clip) platform::LogWarn("sound: clip '{}' not made: {}", name, error);
  return clip;
}

}  // namespace

SoundClips& SoundClips::Instance() {
  static SoundClips clips;
  return clips;
}

const std::vector<std::string>& SoundClips::ManagerClipNames() {
  static const std::vector<std::string> names(kClipNames.begin(), kClipNames.end());
  return names;
}

bool SoundClips::IsPending(std::string_view name) {
  auto it = m_entries.find(std::string(name));
  if (it == m_entries.end() || it->second.clip) return false;
  TryGet(name);
  return !it->second.clip && it->second.future.valid();
}

void SoundClips::Prepare(bool useThreads) {
  if (m_prepared) return;
  m_prepared = true;
  m_threads = useThreads;
  auto library = std::make_shared<content::sound::SoundLibrary>();
  for (std::string_view name : kClipNames) {
    auto task = [library, name] { return Make(*library, name); };
    Entry entry;
    entry.future = std::async(useThreads ? std::launch::async : std::launch::deferred, task).share();
    m_entries.emplace(std::string(name), std::move(entry));
  }
}

std::shared_ptr<const audio::Clip> SoundClips::TryGet(std::string_view name) {
  auto it = m_entries.find(std::string(name));
  if (it == m_entries.end()) return nullptr;
  Entry& entry = it->second;
  if (!entry.clip && entry.future.valid()) {
    bool ready = !m_threads || entry.future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    if (ready) entry.clip = entry.future.get();
  }
  return entry.clip;
}

}  // namespace content::scenes
