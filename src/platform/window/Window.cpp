/*
 * Opens an SDL window with a GL context, passes its input to the event translator and reads
 * rendered frames back as PNG. Create brings up SDL, the window, the context and the translator in
 * that order, and the destructor starts from the translator and ends with SDL. Per frame the
 * caller polls events, draws, then calls SwapBuffers, which takes a pending screenshot just before
 * presenting. PollEvents keeps the translator's scale in step with the window, since SDL reports
 * mouse positions in window units while events carry drawable pixels.
 */
#include "platform/window/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstring>
#include <optional>

#include <fmt/core.h>

#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/window/EventTranslator.h"

#if PATROLI_PLATFORM_WEB
#include "platform/web/Page.h"
#endif

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with this macro, Clang through __has_feature. The inner test is
// nested because a compiler without __has_feature could not parse both in one condition.
#define PATROLI_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PATROLI_LEAK_CHECKED 1
#endif
#endif
#if PATROLI_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace platform {

namespace {

// The header holds the window as void* so that its users need no SDL include; this is the way
// back.
SDL_Window* Sdl(void* w) { return static_cast<SDL_Window*>(w); }

Error SdlError(const std::string& what) { return Error{fmt::format("window: {}: {}", what, SDL_GetError())}; }

}  // namespace

Result<std::unique_ptr<Window>> Window::Create(const WindowOptions& options) {
  if (options.width <= 0 || options.height <= 0)
    return Error{fmt::format("window: bad size {}x{}", options.width, options.height)};
  // Touches stay touches and the mouse stays a mouse; we make the mouse a finger ourselves.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
#if PATROLI_LEAK_CHECKED
  // The GL driver and D-Bus keep per-process allocations that they never free and that the
  // sanitizer cannot name once the driver is unloaded. From here on this thread's allocations are
  // not leak-checked; memory errors still are.
  static const bool leakCheckOff = (__lsan_disable(), true);
  (void)leakCheckOff;
#endif
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return SdlError("cannot start video");
  // Controllers are optional: a failure here is logged and the window still opens.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    LogWarn("window: no game controller support: {}", SDL_GetError());

  // The constructor is private, so make_unique could not call it.
  std::unique_ptr<Window> w(new Window());
  w->m_gles = options.gles;
  int width = options.width, height = options.height;
#if PATROLI_PLATFORM_WEB
  // WebGL2 is OpenGL ES 3.0; the canvas starts at the page's size and follows it (resizable).
  w->m_gles = true;
  // A page size of zero or less leaves the size from the options in force.
  if (web::PageWidth() > 0 && web::PageHeight() > 0) {
    width = web::PageWidth();
    height = web::PageHeight();
  }
#endif
  w->m_vsync = options.vsync;
  w->m_fullscreenKey = options.fullscreenKey;

  // The attributes must be set before SDL_CreateWindow, because the window's pixel format is
  // chosen from them.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      w->m_gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  // Gives ES 3.0 or core 3.3.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, w->m_gles ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

  Uint32 flags = SDL_WINDOW_OPENGL;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  // The desktop variant keeps the display's current mode instead of switching resolution.
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* win = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     width, height, flags);
  if (!win) {
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return SdlError(fmt::format("cannot open a {}x{} window", width, height));
  }
  w->m_window = win;
  w->m_fullscreen = options.fullscreen;
  // On failure the early return destroys w, and its destructor closes the window and shuts SDL
  // down.
  if (Status s = w->CreateContext(); !s) return s.GetError();
  w->m_translator = std::make_unique<EventTranslator>();
  // The scale is drawable pixels per window unit: a 1280x720 window with a 2560x1440 drawable
  // gives 2 on both axes. A window size of zero would divide by zero, so the translator then keeps
  // its scale of 1.
  PixelSize d = w->DrawableSize(), ws = w->WindowSize();
  w->m_translator->SetDrawableSize(d.width, d.height);
  if (ws.width > 0 && ws.height > 0)
    w->m_translator->SetScale(static_cast<float>(d.width) / ws.width, static_cast<float>(d.height) / ws.height);
  SDL_StopTextInput();  // SDL starts with text input on; the GUI turns it on for text fields
  return w;
}

Status Window::CreateContext() {
  SDL_GLContext ctx = SDL_GL_CreateContext(Sdl(m_window));
  if (!ctx)
    return SdlError(m_gles ? "cannot create an OpenGL ES 3.0 context" : "cannot create an OpenGL 3.3 core context");
  // Stored at once, so the destructor deletes the context whatever happens next.
  m_context = ctx;
  SDL_GL_MakeCurrent(Sdl(m_window), ctx);
  // Unsupported under some X servers (Xvfb): then frames are simply not synchronised.
  if (SDL_GL_SetSwapInterval(m_vsync ? 1 : 0) != 0) LogDebug("window: swap interval not set: {}", SDL_GetError());
  // What the driver gave, not what was asked for: the settings report this.
  m_isVSync = SDL_GL_GetSwapInterval() != 0;
  return Status::Ok();
}

Window::~Window() {
  // The translator owns the open gamepads, so it must go while the controller subsystem is still
  // running. The context likewise goes before the window it was made for.
  m_translator.reset();
  if (m_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
  if (m_window) SDL_DestroyWindow(Sdl(m_window));
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Window::PollEvents(std::vector<Event>& events) {
#if PATROLI_PLATFORM_WEB
  // At most one tilt event is added per call, ahead of the SDL events.
  if (std::optional<float> tilt = web::TakeTilt()) events.push_back(TiltEvent{*tilt});
#endif
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    // The new scale is set before the event is translated, so input later in the same queue is
    // already converted with it.
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      PixelSize d = DrawableSize(), ws = WindowSize();
      m_translator->SetDrawableSize(d.width, d.height);
      if (ws.width > 0 && ws.height > 0)
        m_translator->SetScale(static_cast<float>(d.width) / ws.width, static_cast<float>(d.height) / ws.height);
    }
    m_translator->Translate(e, events);
    // SDL gives the receiver ownership of the dropped path. It is freed after Translate has run,
    // so the translator still sees a valid string.
    if (e.type == SDL_DROPFILE && e.drop.file) SDL_free(e.drop.file);
    // Ignoring repeats keeps a held F11 from flipping the mode again and again. The key event
    // itself has already been passed on above.
    if (m_fullscreenKey && e.type == SDL_KEYDOWN && e.key.repeat == 0 && e.key.keysym.scancode == SDL_SCANCODE_F11)
      SetFullscreen(!m_fullscreen);
  }
}

void Window::SwapBuffers() {
  // The picture is taken before the swap because the back buffer's contents are undefined
  // afterwards.
  if (!m_pendingShot.empty()) {
    m_lastShot = Screenshot(m_pendingShot);
    if (!m_lastShot) LogError("{}", m_lastShot.Message());
    // Cleared after a failure too, so a bad path is tried once and not on each frame.
    m_pendingShot.clear();
  }
  SDL_GL_SwapWindow(Sdl(m_window));
}

PixelSize Window::DrawableSize() const {
  PixelSize s;
  SDL_GL_GetDrawableSize(Sdl(m_window), &s.width, &s.height);
  return s;
}

PixelSize Window::WindowSize() const {
  PixelSize s;
  SDL_GetWindowSize(Sdl(m_window), &s.width, &s.height);
  return s;
}

PixelSize Window::DisplaySize() const {
  int index = SDL_GetWindowDisplayIndex(Sdl(m_window));
  SDL_DisplayMode mode;
  // Without display information the window's own size stands in, which is in the same units.
  if (index < 0 || SDL_GetDesktopDisplayMode(index, &mode) != 0) return WindowSize();
  return {mode.w, mode.h};
}

void Window::SetFullscreen(bool on) {
  if (on == m_fullscreen) return;
  // m_fullscreen changes after SDL has agreed, so a refused switch leaves the flag true to the
  // screen and the next F11 tries the same change again.
  if (SDL_SetWindowFullscreen(Sdl(m_window), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    LogWarn("window: cannot {} fullscreen: {}", on ? "enter" : "leave", SDL_GetError());
    return;
  }
  m_fullscreen = on;
}

void Window::SetTitle(const std::string& title) { SDL_SetWindowTitle(Sdl(m_window), title.c_str()); }

Image Window::ReadPixels() const {
  Image img;
  PixelSize d = DrawableSize();
  img.width = d.width;
  img.height = d.height;
  // An empty image is returned for a window without area; WritePng turns it down with an error.
  if (d.width <= 0 || d.height <= 0) return img;
  // The cast comes first so that the product is computed in size_t and not in int.
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(d.width) * d.height * 4);
  // Reads the window's own back buffer, whatever framebuffer was bound. The read binding and the
  // pack alignment stay changed afterwards.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  // Rows must be packed without padding to match the stride below: with an alignment of 8, a 3
  // pixel row of 12 bytes would take 16.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, d.width, d.height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  // GL reads bottom row first; images are stored top row first.
  img.rgba.resize(rows.size());
  const std::size_t stride = static_cast<std::size_t>(d.width) * 4;
  // With a height of 720, image row 0 comes from GL row 719 and row 719 from GL row 0.
  for (int y = 0; y < d.height; ++y)
    std::memcpy(&img.rgba[static_cast<std::size_t>(y) * stride],
                &rows[static_cast<std::size_t>(d.height - 1 - y) * stride], stride);
  for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;  // the window is opaque
  return img;
}

Status Window::Screenshot(const std::string& path) const { return WritePng(path, ReadPixels()); }

// One request is held at a time: a second one before the swap replaces the first, and an empty
// path cancels it.
void Window::RequestScreenshot(const std::string& path) { m_pendingShot = path; }

void Window::StartTextInput() {
  // The flag starts false, matching the SDL_StopTextInput in Create, so repeated calls reach SDL
  // once per change.
  if (!m_textInput) SDL_StartTextInput();
  m_textInput = true;
}

void Window::StopTextInput() {
  if (m_textInput) SDL_StopTextInput();
  m_textInput = false;
}

// The inverse of the translator's scale, as SDL wants window units: with a 2560 pixel drawable on
// a 1280 unit window, x = 200 becomes 100. Fractions are cut off.
void Window::SetTextInputRect(int x, int y, int width, int height) {
  PixelSize d = DrawableSize(), ws = WindowSize();
  float sx = d.width > 0 ? static_cast<float>(ws.width) / d.width : 1.f;
  float sy = d.height > 0 ? static_cast<float>(ws.height) / d.height : 1.f;
  SDL_Rect r{static_cast<int>(x * sx), static_cast<int>(y * sy), static_cast<int>(width * sx),
             static_cast<int>(height * sy)};
  SDL_SetTextInputRect(&r);
}

Status Window::RecreateContext() {
  if (m_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
  // Nulled before the new attempt, so that if it fails the destructor does not delete the old
  // context a second time.
  m_context = nullptr;
  return CreateContext();
}

std::string Window::ContextDescription() const {
  // glGetString returns null on an error, and fmt must not be given a null string.
  const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return fmt::format("{} ({})", v ? v : "?", r ? r : "?");
}

Status WritePng(const std::string& path, const Image& image) {
  // The encoder trusts the dimensions, so the buffer must hold exactly four bytes per pixel or it
  // would read past the end.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
    return Error{fmt::format("screenshot {}: no picture to write", path)};
  std::string png;
  // Appending collects the file in memory whether the encoder delivers it in one piece or several.
  auto sink = [](void* ctx, void* data, int size) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
  };
  if (!stbi_write_png_to_func(sink, &png, image.width, image.height, 4, image.rgba.data(), image.width * 4))
    return Error{fmt::format("screenshot {}: cannot encode PNG", path)};
  // A bare file name needs no folder; otherwise a missing one is created before the write.
  std::string folder = ParentFolder(path);
  if (!folder.empty() && folder != "." && !IsFolder(folder))
    if (Status s = CreateFolder(folder); !s) return Error{fmt::format("screenshot {}: {}", path, s.Message())};
  if (Status s = WriteFileAtomic(path, png); !s) return Error{fmt::format("screenshot {}: {}", path, s.Message())};
  return Status::Ok();
}

}  // namespace platform
