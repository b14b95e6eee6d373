/*
 * Keeps the data folder and the quit flag for the whole process and hands links to the desktop's
 * opener. A link is checked first, then a display and an opener on PATH are looked for, and only
 * then is a child process started. A detached thread waits for that child, so the caller returns
 * at once. In a web build the checked link goes to the page instead.
 */
#include "platform/App.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/Log.h"

#if PATROLI_PLATFORM_WEB
#include "platform/web/Page.h"
#endif

extern char** environ;

namespace platform {
namespace {

// Built on first use, so it does not depend on the order in which globals are initialised.
std::string& DataFolderSlot() {
  static std::string folder;
  return folder;
}

std::atomic<bool> g_quitRequested{false};

constexpr std::string_view kOpener = "xdg-open";

// A leading '-' would reach the opener as an option instead of a link. The cast keeps UTF-8 bytes,
// which are negative where char is signed, from counting as control characters.
bool IsSafeLink(std::string_view url) {
  if (url.empty() || url.front() == '-') return false;
  for (char c : url) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  }
  return true;
}

// The opener's full path from a PATH value, or nothing.
std::optional<std::string> FindOnPath(std::string_view name, std::string_view path) {
  // An empty PATH entry means the current folder: "/usr/bin::/bin" tries /usr/bin, then ".", then
  // /bin.
  while (true) {
    auto colon = path.find(':');
    std::string_view dir = path.substr(0, colon);
    std::string candidate = fmt::format("{}/{}", dir.empty() ? "." : dir, name);
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    path.remove_prefix(colon + 1);
  }
}

}  // namespace

const std::string& App::DataFolder() { return DataFolderSlot(); }
void App::SetDataFolder(std::string folder) { DataFolderSlot() = std::move(folder); }

void App::Quit() { g_quitRequested = true; }
bool App::IsQuitRequested() { return g_quitRequested; }
void App::ClearQuitRequest() { g_quitRequested = false; }

std::optional<std::vector<std::string>> DesktopOpenCommand(std::string_view url, const char* display,
                                                           const char* waylandDisplay, const char* path) {
  if (!IsSafeLink(url)) return std::nullopt;
  bool hasDisplay = (display && display[0]) || (waylandDisplay && waylandDisplay[0]);
  if (!hasDisplay || !path || !path[0]) return std::nullopt;
  auto opener = FindOnPath(kOpener, path);
  if (!opener) return std::nullopt;
  return std::vector<std::string>{*opener, std::string(url)};
}

void App::OpenURL(std::string_view url) {
  if (!IsSafeLink(url)) {
    LogWarn("open link: refused {:?} (empty, starts with '-' or holds control characters)", url);
    return;
  }
  LogInfo("open link: {}", url);
#if PATROLI_PLATFORM_WEB
  web::OpenLink(std::string(url));
  return;
#endif
  auto command = DesktopOpenCommand(url, std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("PATH"));
  if (!command) {
    LogDebug("open link: no display or no {}, not opened", kOpener);
    return;
  }
  std::vector<char*> argv;
  // These pointers refer to the strings inside command, so command must stay alive and unchanged
  // until the spawn returns.
  for (auto& arg : *command) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  // posix_spawn returns the error number itself, so rc is what gets reported, not errno.
  if (rc != 0) {
    LogWarn("open link: cannot start {}: {}", (*command)[0], std::strerror(rc));
    return;
  }
  // Reap the opener when it ends so it does not linger as a zombie; the game does not wait.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace platform
