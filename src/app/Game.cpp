#include "app/Game.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include <fmt/core.h>

#include "app/Layers.h"
#include "app/Scenes.h"
#include "app/Screen.h"
#include "app/ScriptHooks.h"
#include "app/ScriptRunner.h"
#include "app/StateDump.h"
#include "engine/Diagnostics.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "platform/App.h"
#include "platform/Clock.h"
#include "platform/DataFolder.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

#if PATROLI_HAVE_PROFILE
#include "profile/SaveCommand.h"
#endif
#if PATROLI_HAVE_AUDIO
#include "audio/AudioServer.h"
#endif
#if PATROLI_HAVE_ENGINE_AUDIO
#include "engine/audio/AudioSystem.h"
#endif
#if PATROLI_HAVE_ENGINE_PHYSICS
#include "engine/physics/PhysicsSystem.h"
#endif
#if PATROLI_HAVE_RENDER
#include "app/FrameBuilder.h"
#include "render/RenderDevice.h"
#endif
#if PATROLI_HAVE_ENGINE_RENDER
#include "engine/render/RenderSystem.h"
#endif
#if PATROLI_HAVE_GUI
#include "gui/GuiSystem.h"
#endif

namespace app {
namespace {

constexpr double kFixedStep = 1.0 / 60.0;  // s of unscaled time per frame with --fixed-step
// Builder resumes per frame with --fixed-step, so scene loads take the same frames every run.
constexpr int kFixedStepLoadSteps = 8;
constexpr double kFpsReportInterval = 1.0;  // s
constexpr double kPausedFrameSleep = 0.05;  // s between frames while the window is in the background

// What one frame drew, for the frame-rate log line.
struct FrameDrawn {
  std::uint64_t triangles = 0;  // 3D triangles, shadow pass included
  std::uint64_t drawCalls = 0;  // 3D draws, shadow pass included
};

// Counts frames and logs the rate once a second (--fps), with the triangles and draw calls of an
// average frame of that second.
class FpsMeter {
 public:
  void Frame(double now, std::optional<FrameDrawn> drawn) {
    if (m_start < 0) m_start = now;
    ++m_frames;
    if (drawn) {
      m_drawn.triangles += drawn->triangles;
      m_drawn.drawCalls += drawn->drawCalls;
    }
    if (now - m_start >= kFpsReportInterval) {
      if (drawn) {
        platform::LogInfo("fps: {:.1f}, {} triangles, {} draw calls per frame", m_frames / (now - m_start),
                          m_drawn.triangles / static_cast<std::uint64_t>(m_frames),
                          m_drawn.drawCalls / static_cast<std::uint64_t>(m_frames));
      } else {
        platform::LogInfo("fps: {:.1f}", m_frames / (now - m_start));
      }
      m_start = now;
      m_frames = 0;
      m_drawn = {};
    }
  }

 private:
  double m_start = -1;
  int m_frames = 0;
  FrameDrawn m_drawn;
};

#if PATROLI_HAVE_GUI
// With --fps, a small line just above the frame-rate readout (which sits on the bottom edge):
// the triangles and draw calls of the last frame drawn.
void DrawFrameDrawnLabel(const FrameDrawn& drawn) {
  gui::GuiSystem* gui = gui::GuiSystem::Instance();
  if (!gui) return;
  const float width = gui->ScreenSize().x;
  const float height = gui->ScreenSize().y;
  gui::LabelStyle style;
  style.fontSize = std::max(12.f, static_cast<float>(static_cast<int>(height) * 2 / 100));
  style.color = render::Color32{0, 255, 0, 255};
  const float readoutTop = height - 30.f;  // where the "FPS (n)" readout starts
  gui::Label({0.f, readoutTop - style.fontSize * 1.3f, width, style.fontSize * 1.3f},
             fmt::format("{} tris  {} draws", drawn.triangles, drawn.drawCalls), style);
}
#endif

// Preference writes that fail are retried every frame; the log hears of it once per streak.
class PrefsFlusher {
 public:
  void Flush(platform::Preferences& prefs) {
    auto status = prefs.FlushIfDirty();
    if (!status && !m_failing) platform::LogError("preferences: {}", status.Message());
    if (status && m_failing) platform::LogInfo("preferences: saved to {} again", prefs.Path());
    m_failing = !status;
  }

 private:
  bool m_failing = false;
};

}  // namespace

int RunSaveCommand(const std::vector<std::string>& args) {
#if PATROLI_HAVE_PROFILE
  return profile::RunSaveCommand(args);
#else
  (void)args;
  std::fputs("save: not available in this build\n", stderr);
  return kExitUsage;
#endif
}

// One frame of the main loop, in this order:
//   1. window events (a close request quits, focus loss pauses the clock and sound in real-time
//      runs, everything goes to the GUI and the input kit); frame time: measured, or exactly
//      1/60 s with --fixed-step, 0 while paused;
//   2. the automation script runs the steps that are due (inputs it sets count for this frame);
//   3. the engine frame: systems' begin-frame (the GUI hands its events to the UI components,
//      then the input kit takes the frame's snapshot), fixed steps (physics, triggers, FixedUpdate),
//      Update, routines, LateUpdate, render, end-of-frame routines, deferred destroys;
//      then the audio server advances by the real frame time, the render device draws the frame
//      with the interface on top (the null device when headless) and the window presents it
//      (taking a requested screenshot of it);
//   4. preferences are written if something changed;
//   5. stop checks: --frames, a quit request, the end of the script;
//   6. the frame limiter waits for the engine's target frame rate (windowed, real time only).
int RunGame(const Options& options) {
  auto& log = platform::Log::Instance();
  log.SetLevel(options.logLevel);

  auto dataFolder = platform::PrepareDataFolder(options.dataDir);
  if (!dataFolder) {
    platform::LogError("{}", dataFolder.Message());
    return kExitFailure;
  }
  platform::App::SetDataFolder(dataFolder.Value());
  const std::string logPath = dataFolder.Value() + "/patroli.log";
  if (auto opened = log.OpenFile(logPath); !opened) platform::LogWarn("log: {}", opened.Message());
  platform::LogInfo("Patroli {} starting; data folder {}", platform::App::Version(), dataFolder.Value());

  auto& prefs = platform::Preferences::Instance();
  prefs.Open(dataFolder.Value() + "/" + std::string(platform::Preferences::kFileName));

  std::unique_ptr<ScriptRunner> runner;
  std::optional<Script> script;
  if (!options.scriptFile.empty()) {
    auto loaded = LoadScript(options.scriptFile);
    if (!loaded) {
      platform::LogError("{}", loaded.Message());
      return kExitFailure;
    }
    script = std::move(loaded).Value();
  }

  engine::SetDiagnosticSink([](std::string_view line) { platform::LogWarn("{}", line); });
  engine::World world;
  std::unique_ptr<Screen> screen;
  if (!options.headless && !Screen::IsAvailable()) {
    platform::LogInfo("no window backend in this build; running headless");
  } else if (!options.headless) {
    auto opened = Screen::Open({options.width, options.height});
    if (!opened) {
      platform::LogError("{} (run with --headless to play without a window)", opened.Message());
      return kExitFailure;
    }
    screen = std::move(opened).Value();
  }
  if (options.fixedStep) world.SetLoadStepsPerFrame(kFixedStepLoadSteps);

  SceneSetup sceneSetup;
  sceneSetup.showFps = options.showFps;
  sceneSetup.headless = !screen;
  sceneSetup.track = options.track;
  sceneSetup.gallery = options.gallery;
  sceneSetup.displayWidth = screen ? screen->DisplayWidth() : options.width;
  sceneSetup.displayHeight = screen ? screen->DisplayHeight() : options.height;
  RegisterScenes(world, sceneSetup);
  world.LoadSceneAsync(StartupScene(sceneSetup));

#if PATROLI_HAVE_RENDER
  // Headless runs draw with the null device: the same frame planning, no GL.
  std::unique_ptr<render::RenderDevice> nullDevice;
  if (!screen) nullDevice = render::CreateNullDevice();
  render::RenderDevice& device = screen ? screen->Device() : *nullDevice;
#endif

#if PATROLI_HAVE_AUDIO
  audio::ServerOptions audioOptions;
  audioOptions.backend = options.headless ? audio::BackendKind::Null : audio::BackendKind::Auto;
  audioOptions.log = [](std::string_view line) { platform::LogWarn("{}", line); };
  auto audioServer = audio::AudioServer::Create(std::move(audioOptions));
  platform::LogInfo("audio: {} backend", audioServer->BackendName());
#if PATROLI_HAVE_ENGINE_AUDIO
  // The loop advances the server itself (below), so the system only places the sources.
  engine::AudioSystem audioSystem(world, *audioServer, false);
#endif
#endif

#if PATROLI_HAVE_ENGINE_PHYSICS
  // Bodies, wheels and triggers of every scene, stepped at each fixed step.
  engine::PhysicsSystem physicsSystem(world);
#endif

  Layers layers(world, Hooks(), screen ? screen->DrawableWidth() : options.width,
                screen ? screen->DrawableHeight() : options.height);
#if PATROLI_HAVE_ENGINE_RENDER
  // The scenes' cameras, renderers and lights are drawn in the engine's render phase, with the
  // interface on top.
  engine::RenderSystem renderSystem(world, device);
  renderSystem.SetUIProvider([&layers] { return layers.UIBatch(); });
  renderSystem.SetScreenSize(screen ? screen->DrawableWidth() : options.width,
                             screen ? screen->DrawableHeight() : options.height);
  world.AddSystem(&renderSystem);
  struct RemoveRenderSystem {
    engine::World& world;
    engine::RenderSystem& system;
    ~RemoveRenderSystem() { world.RemoveSystem(&system); }
  } removeRenderSystem{world, renderSystem};
#endif
  // On a software rasteriser a frame is shown at the start of the next frame's drawing, after
  // the next update: the rasteriser's threads finish the picture while the game updates, instead
  // of the game waiting for them at each swap. A GPU driver queues frames by itself, so there
  // the picture is shown at once.
  // Only the engine's renderer has the hook that shows the previous picture before drawing.
#if PATROLI_HAVE_ENGINE_RENDER
  const bool presentLate = screen && screen->SoftwareRasteriser();
#else
  const bool presentLate = false;
#endif
  bool framePending = false;  // drawn, not yet shown
  std::string lateShot;       // a script's screenshot, taken of the frame drawn after the request
  auto present = [&] {
    if (!framePending) return;
    framePending = false;
    screen->Present();
  };
#if PATROLI_HAVE_ENGINE_RENDER
  if (presentLate) renderSystem.SetBeforeDraw(present);
#endif
  if (screen) {
    Hooks().screenshot = [&screen, &lateShot, presentLate](const std::string& file) {
      if (presentLate)
        lateShot = file;
      else
        screen->RequestScreenshot(file);
      return platform::Status::Ok();
    };
    Hooks().screenshotResult = [&screen] { return screen->LastScreenshotStatus(); };
  } else {
    Hooks().screenshot = [](const std::string&) -> platform::Status {
      return platform::Error{"needs a window: run without --headless (under xvfb-run -a when there is no display)"};
    };
  }
  if (script) {
    ScriptRunner::Context context;
    context.collectState = [&world, &prefs] { return CollectState(world, prefs); };
    context.writeDump = [&world, &prefs](const std::string& file) { return WriteStateDump(file, CollectState(world, prefs)); };
    context.setPref = [&prefs](const std::string& key, int value) { prefs.SetInt(key, value); };
    context.hooks = &Hooks();
    runner = std::make_unique<ScriptRunner>(std::move(*script), std::move(context));
  }

  int exitCode = kExitOk;
  PrefsFlusher flusher;
  FpsMeter fps;
  engine::FrameLimiter limiter;
  const bool limitFrameRate = !options.fixedStep && !options.headless;
  double last = platform::MonotonicSeconds();
  std::int64_t framesRun = 0;
  std::vector<platform::Event> events;
  bool inBackground = false;
  platform::App::ClearQuitRequest();

  while (true) {
    if (screen) {
      events.clear();
      screen->PollEvents(events);
      for (const auto& event : events) {
        if (const auto* window = std::get_if<platform::WindowEvent>(&event)) {
          using Kind = platform::WindowEvent::Kind;
          if (window->kind == Kind::Quit) platform::App::Quit();
          if (window->kind == Kind::FocusLost || window->kind == Kind::Minimized) inBackground = true;
          if (window->kind == Kind::FocusGained || window->kind == Kind::Restored) inBackground = false;
        }
        if (const auto* key = std::get_if<platform::KeyEvent>(&event); key && key->down && !key->repeat &&
                                                                       key->key == "F12") {
          // F12: a picture of the next presented frame in the data folder's "Screenshots".
          const std::string folder = dataFolder.Value() + "/Screenshots";
          if (auto made = platform::CreateFolder(folder); !made) {
            platform::LogWarn("screenshot: {}", made.Message());
          } else {
            const std::string file = fmt::format("{}/patroli-{:06}.png", folder, world.GetClock().frameCount);
            screen->RequestScreenshot(file);
            platform::LogInfo("screenshot: {}", file);
          }
        }
        layers.HandleEvent(event);
      }
      if (platform::App::IsQuitRequested()) break;
    }

    double now = platform::MonotonicSeconds();
    limiter.FrameStarted(now);
    double dt = options.fixedStep ? kFixedStep : std::max(0.0, now - last);
    last = now;
    // In the background the clock stands still and the sound pauses, as on a phone. Fixed-step
    // runs are automation and go on regardless, so they stay deterministic.
    bool paused = inBackground && !options.fixedStep;
    if (paused) dt = 0.0;
#if PATROLI_HAVE_AUDIO
    audioServer->SetPaused(paused);
#endif

    if (runner) {
      const auto& clock = world.GetClock();
      auto state = runner->Tick(clock.unscaledTime, static_cast<std::int64_t>(clock.frameCount));
      if (state == ScriptRunner::State::Failed) {
        platform::LogError("{}", runner->Failure());
        exitCode = kExitFailure;
        break;
      }
      if (state == ScriptRunner::State::Finished) break;
    }

    layers.SetFrameTime(static_cast<float>(dt));
#if PATROLI_HAVE_ENGINE_RENDER && PATROLI_HAVE_GUI
    if (options.showFps && screen) {
      const render::RenderStats& stats = renderSystem.Stats();
      DrawFrameDrawnLabel({stats.triangles, stats.drawCalls});
    }
#endif
#if PATROLI_HAVE_ENGINE_RENDER
    if (screen) renderSystem.SetScreenSize(screen->DrawableWidth(), screen->DrawableHeight());
#endif
    world.Frame(static_cast<float>(dt));
#if PATROLI_HAVE_AUDIO
    audioServer->Update(dt);
#endif
#if !PATROLI_HAVE_ENGINE_RENDER && PATROLI_HAVE_RENDER
    device.Render(BuildPlaceholderFrame(screen ? screen->DrawableWidth() : options.width,
                                        screen ? screen->DrawableHeight() : options.height,
                                        static_cast<float>(world.GetClock().time), static_cast<float>(dt),
                                        layers.UIBatch()));
#endif
    if (screen) {
      screen->SetTextInput(layers.WantsTextInput());
      framePending = true;
      if (!presentLate) {
        present();
      } else if (!lateShot.empty()) {
        // A script's picture is of the frame just drawn, as without late presenting.
        screen->RequestScreenshot(lateShot);
        lateShot.clear();
        present();
      }
    }
    flusher.Flush(prefs);
    if (options.showFps) {
      std::optional<FrameDrawn> drawn;
#if PATROLI_HAVE_ENGINE_RENDER
      const render::RenderStats& stats = renderSystem.Stats();
      drawn = FrameDrawn{stats.triangles, stats.drawCalls};
#endif
      fps.Frame(platform::MonotonicSeconds(), drawn);
    }

    ++framesRun;
    if (options.frames && framesRun >= *options.frames) break;
    if (platform::App::IsQuitRequested()) break;

    if (paused) {
      platform::SleepSeconds(kPausedFrameSleep);
    } else if (limitFrameRate) {
      platform::SleepSeconds(limiter.SecondsToWait(platform::MonotonicSeconds(), engine::Time::TargetFrameRate()));
    }
  }

  if (screen) present();  // the last frame drawn, and a screenshot asked for with it
  if (!options.dumpStateFile.empty()) {
    if (auto written = WriteStateDump(options.dumpStateFile, CollectState(world, prefs)); !written) {
      platform::LogError("--dump-state: {}", written.Message());
      exitCode = kExitFailure;
    }
  }
  if (auto saved = prefs.FlushIfDirty(); !saved) platform::LogError("preferences: {}", saved.Message());
  platform::LogInfo("Patroli stopping after {} frames (exit code {})", framesRun, exitCode);
  log.CloseFile();
  return exitCode;
}

int Main(int argc, const char* const* argv) {
  CommandLine parsed = ParseCommandLine(argc, argv);
  if (!parsed.options) {
    std::FILE* out = parsed.exitCode == 0 ? stdout : stderr;
    std::string_view message = parsed.message;
    while (!message.empty() && message.back() == '\n') message.remove_suffix(1);
    fmt::print(out, "{}\n", message);
    return parsed.exitCode;
  }
  if (parsed.options->isSaveCommand) return RunSaveCommand(parsed.options->saveArgs);
  try {
    return RunGame(*parsed.options);
  } catch (const std::exception& error) {
    platform::LogError("fatal: {}", error.what());
    return kExitFailure;
  }
}

}  // namespace app
