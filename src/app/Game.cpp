#include "app/Game.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include <fmt/core.h>

#include "app/GameStateDump.h"
#include "app/Layers.h"
#include "app/Scenes.h"
#include "app/Screen.h"
#include "app/ScreenshotName.h"
#include "app/ScriptHooks.h"
#include "app/ScriptRunner.h"
#include "audio/AudioServer.h"
#include "engine/Diagnostics.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/audio/AudioSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/RenderSystem.h"
#include "gui/GuiSystem.h"
#include "platform/App.h"
#include "platform/Clock.h"
#include "platform/DataFolder.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "profile/SaveCommand.h"
#include "render/RenderDevice.h"
#if PATROLI_PLATFORM_WEB
#include "engine/GameObject.h"
#include "flow/SceneManagement.h"
#include "gui/RectTransform.h"
#include "platform/web/Page.h"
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

// What a run opens on the platform before the engine: the data folder with the log file in it,
// the preferences, and the automation script.
struct PlatformRun {
  std::string dataFolder;
  platform::Preferences* prefs = nullptr;
  std::optional<Script> script;
};

std::optional<PlatformRun> OpenPlatform(const Options& options) {
  auto& log = platform::Log::Instance();
  log.SetLevel(options.logLevel);

  auto dataFolder = platform::PrepareDataFolder(options.dataDir);
  if (!dataFolder) {
    platform::LogError("{}", dataFolder.Message());
    return std::nullopt;
  }
  PlatformRun run;
  run.dataFolder = dataFolder.Value();
  platform::App::SetDataFolder(run.dataFolder);
  const std::string logPath = run.dataFolder + "/patroli.log";
  if (auto opened = log.OpenFile(logPath); !opened) platform::LogWarn("log: {}", opened.Message());
  platform::LogInfo("Patroli {} starting; data folder {}", platform::App::Version(), run.dataFolder);

  run.prefs = &platform::Preferences::Instance();
  run.prefs->Open(run.dataFolder + "/" + std::string(platform::Preferences::kFileName));

  if (!options.scriptFile.empty()) {
    auto loaded = LoadScript(options.scriptFile);
    if (!loaded) {
      platform::LogError("{}", loaded.Message());
      return std::nullopt;
    }
    run.script = std::move(loaded).Value();
  }
  return run;
}

// The window, or none for --headless runs.
platform::Result<std::unique_ptr<Screen>> OpenScreen(const Options& options) {
  if (options.headless) return std::unique_ptr<Screen>();
  auto opened = Screen::Open({options.width, options.height});
  if (!opened)
    return platform::Error{fmt::format("{} (run with --headless to play without a window)", opened.Message())};
  return opened;
}

// The servers the engine's systems drive: the render device (the window's GL device, or the null
// device with the same frame planning and no GL for headless runs) and the audio server (its null
// backend when headless).
struct Servers {
  std::unique_ptr<render::RenderDevice> nullDevice;
  render::RenderDevice* device = nullptr;
  std::unique_ptr<audio::AudioServer> audio;
};

Servers CreateServers(const Options& options, Screen* screen) {
  Servers servers;
  if (!screen) servers.nullDevice = render::CreateNullDevice();
  servers.device = screen ? &screen->Device() : servers.nullDevice.get();

  audio::ServerOptions audioOptions;
  audioOptions.backend = options.headless ? audio::BackendKind::Null : audio::BackendKind::Auto;
  audioOptions.log = [](std::string_view line) { platform::LogWarn("{}", line); };
  servers.audio = audio::AudioServer::Create(std::move(audioOptions));
  platform::LogInfo("audio: {} backend", servers.audio->BackendName());
  return servers;
}

// One frame of the game, as MainLoop::Run below runs it. This is the one place the order is written.
//   1. Window events (windowed runs): a close request quits; focus loss or minimising pauses
//      the clock and the sound in real-time runs; F12 asks for a screenshot; every event goes to
//      the GUI and the input kit, which queue them for the frame.
//   2. Frame time: measured, exactly 1/60 s with --fixed-step, 0 while paused.
//   3. The automation script runs the steps that are due; inputs it sets count in this frame.
//   4. World::Frame, the engine's frame. Systems are called in the order they are registered
//      (RegisterSystems), within each phase:
//        BeginFrame    GUI, then input snapshot: the GUI hands the queued fingers and keys to the
//                      UI components and on-screen controls first, so what those controls
//                      report is in the input kit's snapshot of this very frame;
//        (clock, scene loads and activations, Start)
//        FixedStep     physics, at each fixed step from the accumulator (capped catch-up): it
//                      steps the server and delivers triggers and contacts before FixedUpdate;
//        (Update, routines and tweens, LateUpdate)
//        AfterUpdate   GUI, then audio: after LateUpdate, so the GUI lays out this frame's HUD
//                      texts into the UI batch and the listener follows where the cameras moved;
//        BeforeRender  physics: moving bodies take their drawn pose, between their last two
//                      physics steps by the step's left-over fraction (smooth at any frame rate);
//        Render        render last (after the GUI's batch callback, which tools use): it draws
//                      the scenes' cameras with the GUI's batch on top;
//        AfterRender   physics: the simulated poses go back before any game code runs again;
//        (end-of-frame routines, deferred destroys)
//        EndFrame      audio, idle here: the app advances the server itself (step 5); showing the
//                      frame and limiting the frame rate are the app's steps too (6 and 9).
//   5. The audio server advances by the real frame time (0 while paused).
//   6. The window presents the frame (at once, or late, at the next frame's draw, on a software
//      rasteriser: see Presenter), with a script's screenshot of it.
//   7. Preferences are written if something changed; the --fps meter counts the frame.
//   8. Stop checks: --frames, a quit request (the script's end and failure stop at step 3).
//   9. The frame limiter waits for the engine's target frame rate (windowed, real time only);
//      in the background the loop only idles.

// The engine systems of the game, registered with the world in the order of step 4, and removed
// again in reverse when the run ends.
class Systems {
 public:
  Systems(engine::World& world, Servers& servers, int screenWidth, int screenHeight)
      : m_world(world),
        m_layers(world, m_scriptHooks, screenWidth, screenHeight),
        m_physics(world),
        // The loop advances the server itself (step 5), so the system only places the sources.
        m_audio(world, *servers.audio, false),
        m_render(world, *servers.device) {
    m_render.SetUIProvider([this] { return m_layers.UIBatch(); });
    m_render.SetScreenSize(screenWidth, screenHeight);
    world.AddSystem(&m_render);
  }
  ~Systems() { m_world.RemoveSystem(&m_render); }
  Systems(const Systems&) = delete;
  Systems& operator=(const Systems&) = delete;

  Layers& GetLayers() { return m_layers; }
  // What the script's steps reach: filled by the layers, and by ConnectScript for screenshots.
  ScriptHooks& GetScriptHooks() { return m_scriptHooks; }
  engine::RenderSystem& Renderer() { return m_render; }

 private:
  engine::World& m_world;
  ScriptHooks m_scriptHooks;
  // Registered in the order of these members, the order of step 4 above: the physics and audio
  // systems register themselves when they are made.
  Layers m_layers;  // GUI, then input snapshot
  engine::PhysicsSystem m_physics;
  engine::AudioSystem m_audio;
  engine::RenderSystem m_render;  // registered by the constructor, last
};

// The engine systems of the frame, in the order above.
std::unique_ptr<Systems> RegisterSystems(engine::World& world, Servers& servers, const Screen* screen,
                                         const Options& options) {
  return std::make_unique<Systems>(world, servers, screen ? screen->DrawableWidth() : options.width,
                                   screen ? screen->DrawableHeight() : options.height);
}

// The scenes, and the first one queued to load.
void RegisterScenes(engine::World& world, const Options& options, const Screen* screen) {
  SceneSetup setup;
  setup.showFps = options.showFps;
  setup.headless = !screen;
  setup.track = options.track;
  setup.gallery = options.gallery;
  setup.displayWidth = screen ? screen->DisplayWidth() : options.width;
  setup.displayHeight = screen ? screen->DisplayHeight() : options.height;
  setup.vsync = screen && screen->IsVSync();
  RegisterScenes(world, setup);
  world.LoadSceneAsync(StartupScene(setup));
}

// Shows the frames drawn in the window, and takes the screenshots asked for.
// On a software rasteriser a frame is shown at the start of the next frame's drawing, after the
// next update: the rasteriser's threads finish the picture while the game updates, instead of
// the game waiting for them at each swap. A GPU driver queues frames by itself, so there the
// picture is shown at once.
class Presenter {
 public:
  Presenter(Screen* screen, engine::RenderSystem& render)
      : m_screen(screen), m_render(render), m_late(screen && screen->SoftwareRasteriser()) {
    if (m_late) m_render.SetBeforeDraw([this] { Present(); });
  }
  ~Presenter() {
    if (m_late) m_render.SetBeforeDraw(nullptr);
  }
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // A frame was drawn.
  void FrameDrawn() {
    m_pending = true;
    if (!m_late) {
      Present();
    } else if (!m_lateShot.empty()) {
      // A script's picture is of the frame just drawn, as without late presenting.
      m_screen->RequestScreenshot(m_lateShot);
      m_lateShot.clear();
      Present();
    }
  }
  // A script's screenshot: of the frame drawn after the request.
  void RequestScreenshot(const std::string& file) {
    if (m_late)
      m_lateShot = file;
    else
      m_screen->RequestScreenshot(file);
  }
  // Shows the frame drawn and not yet shown, if any (and a screenshot asked for with it).
  void Present() {
    if (!m_pending) return;
    m_pending = false;
    m_screen->Present();
  }

 private:
  Screen* m_screen;
  engine::RenderSystem& m_render;
  bool m_late;
  bool m_pending = false;  // drawn, not yet shown
  std::string m_lateShot;
};

// The script's screenshot steps, and the runner that plays the script.
std::unique_ptr<ScriptRunner> ConnectScript(std::optional<Script> script, engine::World& world, ScriptHooks& hooks,
                                            platform::Preferences& prefs, Screen* screen, Presenter* presenter) {
  if (screen) {
    hooks.screenshot = [presenter](const std::string& file) {
      presenter->RequestScreenshot(file);
      return platform::Status::Ok();
    };
    hooks.screenshotResult = [screen] { return screen->LastScreenshotStatus(); };
  } else {
    hooks.screenshot = [](const std::string&) -> platform::Status {
      return platform::Error{"needs a window: run without --headless (under xvfb-run -a when there is no display)"};
    };
  }
  if (!script) return nullptr;
  ScriptRunner::Context context;
  context.collectState = [&world, &prefs] { return CollectState(world, prefs); };
  context.writeDump = [&world, &prefs](const std::string& file) {
    return WriteStateDump(file, CollectState(world, prefs));
  };
  context.setPref = [&prefs](const std::string& key, int value) { prefs.SetInt(key, value); };
  context.hooks = &hooks;
  return std::make_unique<ScriptRunner>(std::move(*script), std::move(context));
}

#if PATROLI_PLATFORM_WEB
// What the page's tests may ask: where a shown UI object is (to tap it with a real touch), and
// the state dump.
void ConnectPage(engine::World& world, platform::Preferences& prefs) {
  platform::web::Probes probes;
  probes.buttonRect = [&world](const std::string& name) -> std::string {
    for (engine::GameObject* go : world.Objects()) {
      if (!go || go->Name() != name || !world.IsLoadedObject(*go) || !go->ActiveInHierarchy()) continue;
      if (const auto* rt = go->GetComponent<gui::RectTransform>()) {
        const gui::RectF r = rt->ScreenBounds();
        return fmt::format("[{}, {}, {}, {}]", r.x, r.y, r.width, r.height);
      }
    }
    return {};
  };
  probes.state = [&world, &prefs] { return CollectState(world, prefs).dump(); };
  platform::web::SetProbes(std::move(probes));
}
#endif

// The main loop: one frame per turn, in the order written above Systems.
class MainLoop {
 public:
  MainLoop(const Options& options, const PlatformRun& run, engine::World& world, Screen* screen, Servers& servers,
           Systems& systems, Presenter* presenter, ScriptRunner* runner)
      : m_options(options),
        m_run(run),
        m_world(world),
        m_screen(screen),
        m_servers(servers),
        m_systems(systems),
        m_presenter(presenter),
        m_runner(runner) {}

  // Runs until a stop check says so; the exit code.
  int Run() {
    platform::App::ClearQuitRequest();
    const bool limitFrameRate = !m_options.fixedStep && !m_options.headless;
    m_last = platform::MonotonicSeconds();
    while (true) {
      if (m_screen) {  // 1
        PollWindow();
        if (platform::App::IsQuitRequested()) break;
      }
      const double now = platform::MonotonicSeconds();  // 2
      m_limiter.FrameStarted(now);
      double dt = m_options.fixedStep ? kFixedStep : std::max(0.0, now - m_last);
      m_last = now;
      // In the background the clock stands still and the sound pauses, as on a phone. Fixed-step
      // runs are automation and go on regardless, so they stay deterministic.
      const bool paused = m_inBackground && !m_options.fixedStep;
      if (paused) dt = 0.0;
      // A full-screen ad pauses the sound through the audio system (its countdown needs the loop).
      const engine::AudioSystem* audioSystem = engine::AudioSystem::Of(m_world);
      m_servers.audio->SetPaused(paused || (audioSystem && audioSystem->IsApplicationPaused()));

      if (m_runner && !RunScript()) break;  // 3
      EngineFrame(dt);                      // 4
      m_servers.audio->Update(dt);          // 5
      if (m_screen) {                       // 6
        m_screen->SetTextInput(m_systems.GetLayers().WantsTextInput());
        m_presenter->FrameDrawn();
#if PATROLI_PLATFORM_WEB
        ShowFrameToPage();
#endif
      }
      m_flusher.Flush(*m_run.prefs);  // 7
      if (m_options.showFps) CountFrame();

      ++m_framesRun;  // 8
      if (m_options.frames && m_framesRun >= *m_options.frames) break;
      if (platform::App::IsQuitRequested()) break;

      if (paused) {  // 9
        platform::SleepSeconds(kPausedFrameSleep);
      } else if (limitFrameRate) {
        platform::SleepSeconds(m_limiter.SecondsToWait(platform::MonotonicSeconds(), engine::Time::TargetFrameRate()));
      }
    }
    return m_exitCode;
  }

  std::int64_t FramesRun() const { return m_framesRun; }

 private:
  void PollWindow() {
    m_events.clear();
    m_screen->PollEvents(m_events);
    for (const auto& event : m_events) {
      if (const auto* window = std::get_if<platform::WindowEvent>(&event)) {
        using Kind = platform::WindowEvent::Kind;
        if (window->kind == Kind::Quit) platform::App::Quit();
        if (window->kind == Kind::FocusLost || window->kind == Kind::Minimized) m_inBackground = true;
        if (window->kind == Kind::FocusGained || window->kind == Kind::Restored) m_inBackground = false;
      }
      if (const auto* key = std::get_if<platform::KeyEvent>(&event);
          key && key->down && !key->repeat && key->key == "F12") {
        TakeScreenshot();
      }
      m_systems.GetLayers().HandleEvent(event);
    }
  }

  // F12: a picture of the next presented frame in the data folder's "Screenshots", named after
  // the local date and time. The last request counts as taken: its file is written only when the
  // next frame is shown.
  void TakeScreenshot() {
    const std::string folder = m_run.dataFolder + "/Screenshots";
    if (auto made = platform::CreateFolder(folder); !made) {
      platform::LogWarn("screenshot: {}", made.Message());
      return;
    }
    const std::string name = ScreenshotFileName(LocalTimeNow(), [&](const std::string& candidate) {
      const std::string path = folder + "/" + candidate;
      return path == m_lastF12Shot || platform::Exists(path);
    });
    const std::string file = folder + "/" + name;
    m_lastF12Shot = file;
    m_screen->RequestScreenshot(file);
    platform::LogInfo("screenshot: {}", file);
  }

  // False when the script has ended the run (finished, or failed with exit code 1).
  bool RunScript() {
    const auto& clock = m_world.GetClock();
    const auto state = m_runner->Tick(clock.unscaledTime, static_cast<std::int64_t>(clock.frameCount));
    if (state == ScriptRunner::State::Failed) {
      platform::LogError("{}", m_runner->Failure());
      m_exitCode = kExitFailure;
      return false;
    }
    return state != ScriptRunner::State::Finished;
  }

  void EngineFrame(double dt) {
    m_systems.GetLayers().SetFrameTime(static_cast<float>(dt));
    engine::RenderSystem& render = m_systems.Renderer();
    if (m_options.showFps && m_screen) {
      const render::RenderStats& stats = render.Stats();
      DrawFrameDrawnLabel({stats.triangles, stats.drawCalls});
    }
    if (m_screen) render.SetScreenSize(m_screen->DrawableWidth(), m_screen->DrawableHeight());
    m_world.Frame(static_cast<float>(dt));
  }

#if PATROLI_PLATFORM_WEB
  void ShowFrameToPage() {
    const engine::Scene* active = m_world.ActiveScene();
    const std::string_view name = active ? std::string_view(active->Name()) : std::string_view();
    platform::web::FrameShown(name, name == flow::kMainMenuScene);
  }
#endif

  void CountFrame() {
    const render::RenderStats& stats = m_systems.Renderer().Stats();
    m_fps.Frame(platform::MonotonicSeconds(), FrameDrawn{stats.triangles, stats.drawCalls});
  }

  const Options& m_options;
  const PlatformRun& m_run;
  engine::World& m_world;
  Screen* m_screen;
  Servers& m_servers;
  Systems& m_systems;
  Presenter* m_presenter;
  ScriptRunner* m_runner;

  int m_exitCode = kExitOk;
  PrefsFlusher m_flusher;
  FpsMeter m_fps;
  engine::FrameLimiter m_limiter;
  double m_last = 0;
  std::int64_t m_framesRun = 0;
  std::vector<platform::Event> m_events;
  bool m_inBackground = false;
  std::string m_lastF12Shot;  // path of the last F12 picture asked for
};

// The end of a run: the last frame shown, the --dump-state file, the preferences written.
int Shutdown(const Options& options, engine::World& world, platform::Preferences& prefs, Presenter* presenter,
             std::int64_t framesRun, int exitCode) {
  if (presenter) presenter->Present();  // the last frame drawn, and a screenshot asked for with it
  if (!options.dumpStateFile.empty()) {
    if (auto written = WriteStateDump(options.dumpStateFile, CollectState(world, prefs)); !written) {
      platform::LogError("--dump-state: {}", written.Message());
      exitCode = kExitFailure;
    }
  }
  if (auto saved = prefs.FlushIfDirty(); !saved) platform::LogError("preferences: {}", saved.Message());
  platform::LogInfo("Patroli stopping after {} frames (exit code {})", framesRun, exitCode);
  platform::Log::Instance().CloseFile();
  return exitCode;
}

}  // namespace

int RunSaveCommand(const std::vector<std::string>& args) { return profile::RunSaveCommand(args); }

int RunGame(const Options& options) {
  std::optional<PlatformRun> run = OpenPlatform(options);
  if (!run) return kExitFailure;

  engine::SetDiagnosticSink([](std::string_view line) { platform::LogWarn("{}", line); });
  engine::World world;
  if (options.fixedStep) world.SetLoadStepsPerFrame(kFixedStepLoadSteps);
  // A worker's result is taken on the frame it is first asked for, however long it takes.
  engine::SetWaitForWorkers(options.fixedStep);
  auto opened = OpenScreen(options);
  if (!opened) {
    platform::LogError("{}", opened.Message());
    return kExitFailure;
  }
  std::unique_ptr<Screen> screen = std::move(opened).Value();

  Servers servers = CreateServers(options, screen.get());
  std::unique_ptr<Systems> systems = RegisterSystems(world, servers, screen.get(), options);
  RegisterScenes(world, options, screen.get());

  std::optional<Presenter> presenter;
  if (screen) presenter.emplace(screen.get(), systems->Renderer());
  Presenter* shown = presenter ? &*presenter : nullptr;
  std::unique_ptr<ScriptRunner> runner =
      ConnectScript(std::move(run->script), world, systems->GetScriptHooks(), *run->prefs, screen.get(), shown);

#if PATROLI_PLATFORM_WEB
  ConnectPage(world, *run->prefs);
#endif
  MainLoop loop(options, *run, world, screen.get(), servers, *systems, shown, runner.get());
  const int exitCode = loop.Run();
  return Shutdown(options, world, *run->prefs, shown, loop.FramesRun(), exitCode);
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
