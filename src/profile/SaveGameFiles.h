#pragma once
// The save file on disk: which files exist at start-up, reading a profile (setting an unreadable
// file aside), and writing one atomically. SaveLoadManager runs its routines on top of this; it
// is kept free of the engine so the command line and the tests use it directly.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"
#include "profile/PlayerData.h"

namespace profile {

// What the start-up load does, from which files exist.
enum class StartAction {
  NewGame,          // neither file: save the default profile
  LoadCurrent,      // this release's file exists (whether or not the previous one does)
  UpgradePrevious,  // only the previous release's file: read it, upgrade, save under the new name
};

class SaveGameFiles {
 public:
  static constexpr std::string_view kOldSaveGameName = "/datas1.21.zdx";

  // Configuration. Empty folder and version mean the platform's data folder and application
  // version; tests and the command line point them elsewhere.
  std::string oldSaveGameName = std::string(kOldSaveGameName);
  std::string dataFolder;
  std::string applicationVersion;
  const platform::FileOps* fileOps = nullptr;  // null: the real system calls
  // Moves an unreadable file aside without replacing anything; empty: the platform's.
  std::function<platform::Status(const std::string& from, const std::string& to)> moveFile;

  // Computed by CheckedExistSavedFile.
  std::string newSaveGameName;

  // "/datas" + version + ".zdx" and the three flags.
  void CheckedExistSavedFile();
  StartAction Decide() const;
  bool IsNewGame() const { return m_isNewGame; }
  bool IsOldUpdate() const { return m_isOldUpdate; }
  bool IsNewUpdate() const { return m_isNewUpdate; }

  std::string Folder() const;
  std::string Version() const;
  std::string PathOf(std::string_view name) const { return Folder() + std::string(name); }

  // Reads, decodes and repairs the profile stored under `name` (a data-folder relative name
  // starting with "/"). A file that cannot be read as a profile is renamed aside (same name +
  // ".unreadable-" + UTC time) with one log line, and nothing is returned; if it cannot be moved
  // it is protected from being overwritten by later saves.
  std::optional<PlayerData> LoadProfile(std::string_view name);

  // Writes the profile to this release's file: a temporary file, flushed, renamed over the old
  // one, so a failure at any point leaves the previous file whole. Logs and returns false on
  // failure.
  bool WriteProfile(const PlayerData& data);

  // The name an unreadable file at `path` is moved to.
  static std::string AsideName(const std::string& path, std::int64_t unixSeconds, int attempt);

 private:
  void SetAside(const std::string& path, std::string_view reason);

  bool m_isNewGame = false;
  bool m_isOldUpdate = false;
  bool m_isNewUpdate = false;
  std::set<std::string> m_protected;  // unreadable files that could not be moved aside
};

}  // namespace profile
