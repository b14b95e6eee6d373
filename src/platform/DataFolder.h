#pragma once
// Where the game keeps its files: the --data-dir flag, else $XDG_DATA_HOME/patroli, else
// ~/.local/share/patroli. The folder is created when missing.
#include <string>
#include <string_view>

#include "platform/Result.h"

namespace platform {

inline constexpr std::string_view kDataFolderName = "patroli";

// The folder for the given flag and environment values (null when unset), without touching
// the disk. A relative or empty XDG_DATA_HOME is ignored, as the XDG rules say.
Result<std::string> ChooseDataFolder(std::string_view flag, const char* xdgDataHome, const char* home);

// Chooses the folder from the flag and the process environment, creates it and returns its
// absolute path.
Result<std::string> PrepareDataFolder(std::string_view flag);

}  // namespace platform
