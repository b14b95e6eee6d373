#pragma once
// Facts about the running application and the few things it asks of the operating system:
// version, identifier, data folder, quitting and opening a link.
#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class App {
 public:
  static constexpr std::string_view kVersion = "1.22";
  static constexpr std::string_view kIdentifier = "com.patroli.game";

  static std::string_view Version() { return kVersion; }
  static std::string_view Identifier() { return kIdentifier; }

  // The persistent data folder (absolute, no trailing slash); set once by the app at start.
  static const std::string& DataFolder();
  static void SetDataFolder(std::string folder);

  // Asks the main loop to end after the current frame. Safe from any thread.
  static void Quit();
  static bool IsQuitRequested();
  static void ClearQuitRequest();

  // Opens a link in the desktop's handler. The link is logged; when a display is present and
  // xdg-open is on PATH it is started with the link as its single argument (no shell).
  // Empty links, links starting with '-' and links with control characters are refused.
  static void OpenURL(std::string_view url);
};

// The command that OpenURL runs for a link, given the environment's DISPLAY, WAYLAND_DISPLAY
// and PATH values (null when unset); nothing when the link cannot or must not be opened.
std::optional<std::vector<std::string>> DesktopOpenCommand(std::string_view url, const char* display,
                                                           const char* waylandDisplay, const char* path);

}  // namespace platform
