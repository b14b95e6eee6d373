/*
 * Picks the data folder from the flag or the environment, then creates it and resolves it to an
 * absolute path. The choice works on its arguments alone; the environment and the disk are touched
 * only in the preparing step.
 */
#include "platform/DataFolder.h"

#include <limits.h>
#include <cerrno>
#include <cstdlib>

#include <fmt/core.h>

#include "platform/FileSystem.h"

#if PATROLI_PLATFORM_WEB
#include "platform/web/Page.h"
#endif

namespace platform {

// The first usable source wins, and a flag is returned just as given, without the game's folder
// name added.
Result<std::string> ChooseDataFolder(std::string_view flag, const char* xdgDataHome, const char* home) {
  if (!flag.empty()) return std::string(flag);
  if (xdgDataHome && xdgDataHome[0] == '/') return fmt::format("{}/{}", xdgDataHome, kDataFolderName);
  if (home && home[0] != '\0') return fmt::format("{}/.local/share/{}", home, kDataFolderName);
  return Error{"no data folder: neither --data-dir, XDG_DATA_HOME nor HOME is set", EINVAL};
}

Result<std::string> PrepareDataFolder(std::string_view flag) {
#if PATROLI_PLATFORM_WEB
  // The page's folder in the browser's storage, whatever the environment says.
  if (flag.empty()) flag = web::kDataFolder;
#endif
  auto folder = ChooseDataFolder(flag, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
  if (!folder) return folder;
  if (auto created = CreateFolder(folder.Value()); !created) {
    return Error{fmt::format("data folder: {}", created.Message()), created.GetError().code};
  }
  char absolute[PATH_MAX];
  // realpath fails on a path that does not exist, so this has to follow the creation. It turns a
  // relative flag such as "data" into an absolute path and drops a trailing slash.
  if (::realpath(folder.Value().c_str(), absolute) == nullptr) {
    return Error{fmt::format("data folder {}: cannot resolve path", folder.Value()), errno};
  }
  return std::string(absolute);
}

}  // namespace platform
