#pragma once
// The game's window and its GL device for windowed runs (a --headless run opens none).
#include <memory>
#include <string>
#include <vector>

#include "platform/Events.h"
#include "platform/Result.h"

namespace render {
class RenderDevice;
}

namespace app {

struct ScreenOptions {
  int width = 1280;  // window size
  int height = 720;
};

class Screen {
 public:
  static platform::Result<std::unique_ptr<Screen>> Open(const ScreenOptions& options);
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  void PollEvents(std::vector<platform::Event>& events);
  // The GL device drawing into the window.
  render::RenderDevice& Device();
  // Shows the frame drawn since the last call; a requested screenshot is taken of exactly it.
  void Present();
  // The pictures are drawn by a software rasteriser on the CPU's threads, which finish a frame
  // while the next one is being updated if it is presented late (see the game loop).
  bool SoftwareRasteriser() const;
  // Drawable pixels, what the GUI lays out for.
  int DrawableWidth() const;
  int DrawableHeight() const;
  // The display the window is on, in pixels.
  int DisplayWidth() const;
  int DisplayHeight() const;
  // Presenting waits for the display's refresh (the driver granted vertical sync).
  bool IsVSync() const;
  // Starts or stops the platform's text input (on-screen keyboard, IME).
  void SetTextInput(bool on);

  void RequestScreenshot(const std::string& file);
  // The outcome of the last requested screenshot once a frame was presented.
  platform::Status LastScreenshotStatus() const;

 private:
  Screen();
  struct Impl;
  std::unique_ptr<Impl> m;
};

}  // namespace app
