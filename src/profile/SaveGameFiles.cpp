/*
 * Chooses which save file a start works from, turns its bytes into a repaired PlayerData, and
 * writes a PlayerData back under the current version's name. CheckedExistSavedFile sets the name
 * and the flags that Decide reads, so it has to run first. A load goes from a bounded read through
 * decoding to repair, and a failure on the way, other than a missing file, hands the path to
 * SetAside. Paths that could not be moved land in m_protected, which WriteProfile consults before
 * it touches the disk.
 */
#include "profile/SaveGameFiles.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>

#include <fmt/core.h>

#include "platform/App.h"
#include "platform/Log.h"
#include "profile/ProfileRepair.h"
#include "profile/SaveFile.h"

namespace profile {

namespace {

// At most `limit` bytes from the start of the file: enough for any profile, and a huge file
// costs no more than that.
platform::Result<std::string> ReadStart(const std::string& path, std::size_t limit) {
  // Opening a folder for reading can succeed on POSIX systems and fail at the read, so it is ruled
  // out first.
  if (platform::IsFolder(path)) return platform::Error{fmt::format("{} is a folder", path), EISDIR};
  std::ifstream in(path, std::ios::binary);
  if (!in) return platform::Error{fmt::format("cannot open {}: {}", path, std::strerror(errno)), errno};
  std::string data(limit, '\0');
  in.read(data.data(), static_cast<std::streamsize>(limit));
  if (in.bad()) return platform::Error{fmt::format("cannot read {}", path), EIO};
  // A file shorter than `limit` sets the stream's eof and fail bits but not bad, so gcount gives
  // the true length.
  data.resize(static_cast<std::size_t>(in.gcount()));
  return data;
}

}  // namespace

std::string SaveGameFiles::Folder() const { return dataFolder.empty() ? platform::App::DataFolder() : dataFolder; }

std::string SaveGameFiles::Version() const {
  return applicationVersion.empty() ? std::string(platform::App::Version()) : applicationVersion;
}

void SaveGameFiles::CheckedExistSavedFile() {
  newSaveGameName = "/datas" + Version() + ".zdx";
  m_isOldUpdate = platform::Exists(PathOf(oldSaveGameName));
  m_isNewUpdate = platform::Exists(PathOf(newSaveGameName));
  m_isNewGame = !m_isOldUpdate && !m_isNewUpdate;
}

StartAction SaveGameFiles::Decide() const {
  // Tested first because an upgrade leaves the old file in place; the next start would otherwise
  // upgrade again over newer progress.
  if (m_isNewUpdate) return StartAction::LoadCurrent;
  if (m_isOldUpdate) return StartAction::UpgradePrevious;
  return StartAction::NewGame;
}

std::string SaveGameFiles::AsideName(const std::string& path, std::int64_t unixSeconds, int attempt) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  // At time 0, "a.zdx" becomes "a.zdx.unreadable-19700101-000000", and attempt 2 adds "-2".
  return attempt == 0 ? fmt::format("{}.unreadable-{}", path, stamp)
                      : fmt::format("{}.unreadable-{}-{}", path, stamp, attempt);
}

void SaveGameFiles::SetAside(const std::string& path, std::string_view reason) {
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  // Starts out as a failure so that the loop makes its first attempt.
  platform::Status moved = platform::Error{"no attempt", 0};
  std::string aside;
  for (int attempt = 0; attempt < 100 && !moved; ++attempt) {
    aside = AsideName(path, now, attempt);
    moved = moveFile ? moveFile(path, aside) : platform::MoveFileNoReplace(path, aside);
    // A name already taken is worth another number; a different error ends the attempts.
    if (!moved && moved.GetError().code != EEXIST) break;
  }
  if (moved) {
    platform::LogWarn("profile: cannot read {} ({}); kept it as {} and started with the default profile", path, reason,
                      aside);
  } else {
    m_protected.insert(path);
    platform::LogError("profile: cannot read {} ({}) and cannot set it aside ({}); it will not be overwritten", path,
                       reason, moved.Message());
  }
}

std::optional<PlayerData> SaveGameFiles::LoadProfile(std::string_view name) {
  const std::string path = PathOf(name);
  auto bytes = ReadStart(path, kMaxSaveFileBytes);
  if (!bytes) {
    // A missing file leaves nothing to set aside or report.
    if (bytes.GetError().code == ENOENT) return std::nullopt;
    SetAside(path, bytes.Message());
    return std::nullopt;
  }
  const std::string& raw = bytes.Value();
  DecodeResult decoded = DeserializePlayerData({reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()});
  if (!decoded.Ok()) {
    SetAside(path, decoded.error.ToString());
    return std::nullopt;
  }
  const std::vector<std::string> notes = RepairPlayerData(*decoded.data);
  if (!notes.empty()) {
    std::string joined;
    for (const auto& n : notes) joined += (joined.empty() ? "" : "; ") + n;
    platform::LogWarn("profile: repaired {}: {}", path, joined);
  }
  // `data` is a member of a local, so without the move it would be copied.
  return std::move(decoded.data);
}

bool SaveGameFiles::WriteProfile(const PlayerData& data) {
  // A save may run before CheckedExistSavedFile has built the name.
  if (newSaveGameName.empty()) newSaveGameName = "/datas" + Version() + ".zdx";
  const std::string path = PathOf(newSaveGameName);
  if (m_protected.count(path)) {
    platform::LogError("profile: not saving over {}: it holds an unreadable profile that could not be set aside", path);
    return false;
  }
  const std::vector<std::uint8_t> bytes = SerializePlayerData(data);
  const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const platform::Status written =
      fileOps ? platform::WriteFileAtomic(path, view, *fileOps) : platform::WriteFileAtomic(path, view);
  if (!written) {
    platform::LogError("profile: save failed, the previous file is kept: {}", written.Message());
    return false;
  }
  return true;
}

}  // namespace profile
