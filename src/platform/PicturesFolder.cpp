#include "platform/PicturesFolder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <fmt/core.h>

namespace platform {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool HasImageExtension(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;  // hidden, as a file manager shows it
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == "png" || ext == "jpg" || ext == "jpeg";
}

// By file name as a player reads a list: letter case aside, then byte order for a stable tie.
bool NameBefore(const std::string& a, const std::string& b) {
  const auto lower = [](unsigned char c) { return std::tolower(c); };
  const bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
    return lower(static_cast<unsigned char>(x)) < lower(static_cast<unsigned char>(y));
  });
  const bool greater = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), [&](char x, char y) {
    return lower(static_cast<unsigned char>(x)) < lower(static_cast<unsigned char>(y));
  });
  if (less != greater) return less;
  return a < b;
}

std::string PathIn(const std::string& folder, const std::string& name) {
  return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

std::optional<std::string> ParseUserDirsPictures(std::string_view text, std::string_view home) {
  // The file is written by xdg-user-dirs-update as shell assignments, one a line:
  //   XDG_PICTURES_DIR="$HOME/Pictures"
  // and only "$HOME/..." or an absolute path is allowed inside the quotes. The last line wins,
  // as a shell sourcing it would do.
  std::optional<std::string> found;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    constexpr std::string_view kKey = "XDG_PICTURES_DIR";
    if (line.substr(0, kKey.size()) != kKey) continue;
    std::string_view value = Trim(line.substr(kKey.size()));
    if (value.empty() || value.front() != '=') continue;
    value = Trim(value.substr(1));
    if (value.size() >= 2 && value.front() == '"') {
      const std::size_t close = value.find('"', 1);
      if (close == std::string_view::npos) continue;
      value = value.substr(1, close - 1);
    }
    std::string path;
    if (value == "$HOME" || value.substr(0, 6) == "$HOME/") {
      if (home.empty()) continue;
      path = fmt::format("{}{}", home, value.substr(5));
    } else if (!value.empty() && value.front() == '/') {
      path = std::string(value);
    } else {
      continue;
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    found = path;
  }
  return found;
}

std::string ChoosePicturesFolder(const char* xdgPicturesDir, const char* home, const std::string* userDirsText) {
  if (xdgPicturesDir && xdgPicturesDir[0] == '/') return xdgPicturesDir;
  const std::string_view homeView = home ? std::string_view(home) : std::string_view{};
  if (userDirsText) {
    if (auto parsed = ParseUserDirsPictures(*userDirsText, homeView)) return *parsed;
  }
  if (!homeView.empty()) return fmt::format("{}/Pictures", homeView);
  return ".";
}

std::string PicturesFolder() {
  const char* home = std::getenv("HOME");
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  std::string userDirsPath;
  if (configHome && configHome[0] == '/')
    userDirsPath = fmt::format("{}/user-dirs.dirs", configHome);
  else if (home && home[0] != '\0')
    userDirsPath = fmt::format("{}/.config/user-dirs.dirs", home);
  std::optional<std::string> text;
  if (!userDirsPath.empty()) {
    // The file is a few lines; a larger one is not a user-dirs file.
    if (auto read = ReadFile(userDirsPath, 64 * 1024)) text = std::move(read).Value();
  }
  return ChoosePicturesFolder(std::getenv("XDG_PICTURES_DIR"), home, text ? &*text : nullptr);
}

std::vector<std::string> ListImages(const std::string& folder) {
  std::vector<std::string> names;  // file names; the folder goes in front at the end
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return {};
  // Every image name first, then sort and cut, so the cap keeps the first names in order
  // whatever order the folder lists them in.
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!HasImageExtension(name)) continue;
    struct stat st {};
    if (::stat(PathIn(folder, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.push_back(name);
    // A folder of many thousands of pictures still lists in bounded memory.
    if (names.size() > 8 * kMaxListedImages) {
      std::sort(names.begin(), names.end(), NameBefore);
      names.resize(kMaxListedImages);
    }
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end(), NameBefore);
  if (names.size() > kMaxListedImages) names.resize(kMaxListedImages);
  for (std::string& name : names) name = PathIn(folder, name);
  return names;
}

}  // namespace platform
