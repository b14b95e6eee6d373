#pragma once
// Where the player's own pictures are on a desktop, for the image picker: the folder a player
// would look in first, and the pictures in it.
//
// Order: $XDG_PICTURES_DIR from the environment when set and absolute (tests and players point
// the picker anywhere this way); else XDG_PICTURES_DIR in $XDG_CONFIG_HOME/user-dirs.dirs (or
// ~/.config/user-dirs.dirs), with $HOME expanded; else ~/Pictures.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"

namespace platform {

inline constexpr std::size_t kMaxListedImages = 500;

// The XDG_PICTURES_DIR line of a user-dirs.dirs text ("$HOME/Pictures" or "/abs/path", quoted,
// $HOME expanded), or nothing when there is none, it is malformed or it is not absolute.
std::optional<std::string> ParseUserDirsPictures(std::string_view userDirsText, std::string_view home);

// The folder for the given environment values (null when unset) and user-dirs.dirs text (null
// when the file is missing), without touching the disk.
std::string ChoosePicturesFolder(const char* xdgPicturesDir, const char* home, const std::string* userDirsText);

// The same from the process environment and the user's user-dirs.dirs file.
std::string PicturesFolder();

// Full paths of the .png, .jpg and .jpeg files (any letter case, not hidden) directly in the
// folder, sorted by file name with letter case aside, at most kMaxListedImages (the first in
// that order); empty when the folder cannot be read.
std::vector<std::string> ListImages(const std::string& folder);

}  // namespace platform
