#pragma once
// The manager's nine clips, made once per run. Generating the music takes a while, so by default
// it happens on a worker thread and sources pick their clip up when it is ready; without threads
// (the browser build) the clips are made on first use.
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "audio/Clip.h"

namespace content::scenes {

class SoundClips {
 public:
  static SoundClips& Instance();

  // Starts making every clip the sound manager plays; a second call does nothing.
  void Prepare(bool useThreads);
  // The clip of that name when it is ready (null until then, or for an unknown name).
  std::shared_ptr<const audio::Clip> TryGet(std::string_view name);
  // Still being made (false once made, failed, or never asked for).
  bool IsPending(std::string_view name);
  // The clip names of the manager's sources, in slot order.
  static const std::vector<std::string>& ManagerClipNames();

 private:
  struct Entry {
    std::shared_future<std::shared_ptr<const audio::Clip>> future;
    std::shared_ptr<const audio::Clip> clip;
  };
  std::unordered_map<std::string, Entry> m_entries;
  bool m_prepared = false;
  bool m_threads = true;
};

}  // namespace content::scenes
