#pragma once
// The game's window on desktop: an SDL2 window with an OpenGL 3.3 core (or OpenGL ES 3.0)
// context through libepoxy, its events translated to platform::Event, and screenshots to PNG.
// Positions in events are drawable pixels (what GL renders), so touches, the GUI's batch and the
// framebuffer agree on high-DPI screens. Used by the app's main loop; nothing above platform/
// sees SDL.
//
// API: Window::Create(options) -> Result<unique_ptr<Window>>; PollEvents(events) appends;
// SwapBuffers(); DrawableSize(); WindowSize(); DisplaySize(); SetFullscreen(on); IsFullscreen(); IsVSync();
// Screenshot(path) (the frame drawn and not yet presented); RequestScreenshot(path) (taken at the
// next SwapBuffers); ReadPixels(); StartTextInput()/StopTextInput(); RecreateContext().
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Events.h"
#include "platform/Result.h"

namespace platform {

struct WindowOptions {
  std::string title = "Patroli";
  int width = 1280;  // window size in screen units
  int height = 720;
  bool fullscreen = false;  // desktop-sized borderless fullscreen
  bool resizable = true;
  bool highDpi = true;
  bool gles = false;  // an OpenGL ES 3.0 context instead of 3.3 core
  bool vsync = true;
  bool hidden = false;        // tests: render without showing the window
  bool fullscreenKey = true;  // F11 toggles fullscreen (the key event is still delivered)
};

struct PixelSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The pixels of a frame, top row first, RGBA.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

class EventTranslator;

class Window {
 public:
  static Result<std::unique_ptr<Window>> Create(const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Appends the events that arrived since the last call.
  void PollEvents(std::vector<Event>& events);
  // Presents the frame; takes a requested screenshot first.
  void SwapBuffers();

  PixelSize DrawableSize() const;
  PixelSize WindowSize() const;
  // The size of the display the window is on, in screen units.
  PixelSize DisplaySize() const;

  void SetFullscreen(bool on);
  bool IsFullscreen() const { return m_fullscreen; }
  void SetTitle(const std::string& title);
  bool IsGles() const { return m_gles; }
  // Whether presenting waits for the display's refresh: asked for by WindowOptions::vsync,
  // granted or not by the driver (not under Xvfb), read back when the context is made.
  bool IsVSync() const { return m_isVSync; }

  // Reads the frame drawn so far (call after drawing, before SwapBuffers).
  Image ReadPixels() const;
  Status Screenshot(const std::string& path) const;
  // Taken inside the next SwapBuffers, so it is exactly the presented frame; a failure is logged.
  void RequestScreenshot(const std::string& path);
  // The result of the last requested screenshot once it was taken.
  const Status& LastScreenshotStatus() const { return m_lastShot; }

  void StartTextInput();
  void StopTextInput();
  // Where the IME should show its candidates (drawable pixels).
  void SetTextInputRect(int x, int y, int width, int height);

  // Destroys and re-creates the GL context, as a phone does when the app goes to the background.
  // Every GL object is gone afterwards; the render device must be told (OnContextLost).
  Status RecreateContext();

  // "OpenGL ES 3.2 Mesa 22.3.6" and the like, for the log.
  std::string ContextDescription() const;

 private:
  Window() = default;
  Status CreateContext();

  void* m_window = nullptr;   // SDL_Window*
  void* m_context = nullptr;  // SDL_GLContext
  bool m_gles = false;
  bool m_vsync = true;     // asked for
  bool m_isVSync = false;  // in force
  bool m_fullscreen = false;
  bool m_fullscreenKey = true;
  bool m_textInput = false;
  std::string m_pendingShot;
  Status m_lastShot;
  std::unique_ptr<EventTranslator> m_translator;
};

// Encodes RGBA rows (top row first) as PNG and writes the file atomically.
Status WritePng(const std::string& path, const Image& image);

}  // namespace platform
