#include "content/scenes/SoundClips.h"

#include <array>
#include <vector>

#include "engine/Scene.h"
#include "platform/Log.h"

#include "content/sound/SoundLibrary.h"

namespace content::scenes {
namespace {

// In the order the sources sit on the manager: quick interface sounds first, the long tune last.
constexpr std::array<std::string_view, 9> kClipNames = {"Click", "Music",  "Pick",    "Win", "Fail",
                                                        "Coin",  "NoCoin", "Starter", "Rain"};

std::shared_ptr<const audio::Clip> Make(content::sound::SoundLibrary& library, std::string_view name) {
  std::string error;
  auto clip = library.Get(name, &error);
  // A cancelled clip is the game quitting, which may be past the log's lifetime.
  if (!clip && !library.IsCancelled()) platform::LogWarn("sound: clip '{}' not made: {}", name, error);
  return clip;
}

}  // namespace

SoundClips& SoundClips::Instance() {
  static SoundClips clips;
  return clips;
}

SoundClips::~SoundClips() { Cancel(); }

void SoundClips::Cancel() {
  if (m_cancel) *m_cancel = true;
  if (!m_threads) return;  // deferred clips: nothing is running, and waiting would make them
  for (auto& [name, entry] : m_entries) {
    if (entry.future.valid()) entry.future.wait();
  }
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
  m_cancel = library->CancelFlag();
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
    // A fixed-step run waits for the clip, so it arrives on the same frame every run.
    bool ready = !m_threads || engine::WorkerReady(entry.future);
    if (ready) entry.clip = entry.future.get();
  }
  return entry.clip;
}

}  // namespace content::scenes
