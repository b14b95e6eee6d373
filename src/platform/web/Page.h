#pragma once
// The browser page around the game (built only for PATROLI_PLATFORM=web): what the game tells the
// page's script (web/library_patroli.js) and asks of it. The desktop build has none of this.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform::web {

// The data folder the page keeps in the browser's persistent storage (IndexedDB); mounted and
// filled from storage by the page before main() runs.
inline constexpr const char* kDataFolder = "/data";

// Hands control back to the browser for at least this long (s), so it can show the frame drawn
// and deliver input; the game's loop resumes afterwards (asyncify). Returns at once never.
void Yield(double seconds);

// Copies the data folder to persistent storage now (after a save, so a closed tab loses nothing).
void PersistDataFolder();

// A frame was presented with this scene active; `interactive` when it is the main menu. The first
// interactive frame prints the ready marker the page and its tests wait for.
void FrameShown(std::string_view activeScene, bool interactive);

// What the page's tests ask the running game (Module.patroliButtonRect(name), Module.patroliState()):
// where a UI object is on the canvas, as "[x, y, width, height]" in drawable pixels (empty when it
// is not shown), and the state dump as JSON. The app registers both; the desktop build has none.
struct Probes {
  std::function<std::string(const std::string& objectName)> buttonRect;
  std::function<std::string()> state;
};
void SetProbes(Probes probes);

// The device tilt the page's motion events reported since the last call (g), if it changed.
std::optional<float> TakeTilt();

// Opens a link in a new browser tab.
void OpenLink(const std::string& url);

// The page's inner size in CSS pixels, for the canvas's first size.
int PageWidth();
int PageHeight();

}  // namespace platform::web
