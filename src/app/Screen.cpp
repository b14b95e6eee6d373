/*
 * Opens the game's window with a GL device on top and forwards the frame loop's calls to the two.
 * Open is the way to get a Screen: it makes the window first, then the device, and hands a window
 * failure back as an error instead of a half-built object. The other methods use both without
 * checking.
 */
#include "app/Screen.h"

#include <fmt/core.h>

#include "platform/Log.h"
#include "platform/window/Window.h"
#include "render/gl/GLDevice.h"

namespace app {

struct Screen::Impl {
  std::unique_ptr<platform::Window> window;
  // Declared after the window, so it is destroyed before it: members go in reverse order.
  std::unique_ptr<render::GLDevice> device;
  // What was last asked for through SetTextInput, not what the platform reports.
  bool textInput = false;
};

Screen::Screen() : m(std::make_unique<Impl>()) {}
Screen::~Screen() = default;

platform::Result<std::unique_ptr<Screen>> Screen::Open(const ScreenOptions& options) {
  platform::WindowOptions windowOptions;
  windowOptions.width = options.width;
  windowOptions.height = options.height;
  auto window = platform::Window::Create(windowOptions);
  if (!window) return platform::Error{fmt::format("window: {}", window.Message())};
  // The constructor is private, which std::make_unique cannot reach, hence the plain new.
  std::unique_ptr<Screen> screen(new Screen());
  screen->m->window = std::move(window).Value();
  screen->m->device = std::make_unique<render::GLDevice>(screen->m->window->IsGles());
  platform::LogInfo("window: {}x{}, {}, vsync {}", options.width, options.height,
                    screen->m->window->ContextDescription(), screen->m->window->IsVSync() ? "on" : "off");
  return screen;
}

void Screen::PollEvents(std::vector<platform::Event>& events) { m->window->PollEvents(events); }

render::RenderDevice& Screen::Device() { return *m->device; }
bool Screen::SoftwareRasteriser() const { return m->device->SoftwareRasteriser(); }

void Screen::Present() { m->window->SwapBuffers(); }

void Screen::RequestScreenshot(const std::string& file) { m->window->RequestScreenshot(file); }

int Screen::DrawableWidth() const { return m->window->DrawableSize().width; }
int Screen::DrawableHeight() const { return m->window->DrawableSize().height; }
int Screen::DisplayWidth() const { return m->window->DisplaySize().width; }
int Screen::DisplayHeight() const { return m->window->DisplaySize().height; }
bool Screen::IsVSync() const { return m->window->IsVSync(); }

void Screen::SetTextInput(bool on) {
  // Callers may repeat the same value every frame; only a change reaches the window.
  if (on == m->textInput) return;
  m->textInput = on;
  if (on) {
    m->window->StartTextInput();
  } else {
    m->window->StopTextInput();
  }
}

platform::Status Screen::LastScreenshotStatus() const { return m->window->LastScreenshotStatus(); }

}  // namespace app
