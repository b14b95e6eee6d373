/*
 * Runs small scripts through ParseScript and ScriptRunner and checks the final state, the frame on
 * which things happened and the exact failure text. The fixture stands between the runner and the
 * outside: state comes from m_state, dumps and prefs land in vectors, and the other actions go
 * through m_hooks, which start out empty. Time is simulated: Run derives seconds from m_frame, so
 * results don't depend on the speed of the machine. A test fills the hooks it needs before it runs
 * the script, then compares what they recorded.
 */
#include "app/ScriptRunner.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

using app::ScriptRunner;
using State = ScriptRunner::State;
using nlohmann::json;

namespace {

// Drives a runner frame by frame at 60 frames a second against a state the test controls.
class ScriptRunnerTest : public ::testing::Test {
 protected:
  // Parses the text under the name "t.txt", which is why failure texts begin with "script
  // t.txt:LINE". The callbacks capture the fixture and the context points at m_hooks, so a runner
  // must not be used after its fixture is gone.
  std::unique_ptr<ScriptRunner> Make(const std::string& text) {
    auto script = app::ParseScript(text, "t.txt");
    EXPECT_TRUE(script.IsOk()) << script.Message();
    ScriptRunner::Context context;
    context.collectState = [this] { return m_state; };
    context.writeDump = [this](const std::string& file) -> platform::Status {
      // The file name "bad" is the one that makes a dump fail; other names are recorded as
      // written.
      if (file == "bad") return platform::Error{"cannot write bad: No such file or directory"};
      m_dumps.push_back(file);
      return platform::Status::Ok();
    };
    context.setPref = [this](const std::string& key, int value) { m_prefs.emplace_back(key, value); };
    context.hooks = &m_hooks;
    return std::make_unique<ScriptRunner>(std::move(script).Value(), context);
  }

  // Ticks until the runner stops or `maxFrames` pass; returns the number of frames ticked.
  int Run(ScriptRunner& runner, int maxFrames = 10000) {
    int ticks = 0;
    while (ticks < maxFrames) {
      // Refreshed before the tick, so a condition on /frame reads the same number that Tick
      // receives.
      m_state["frame"] = m_frame;
      ++ticks;
      // Leaves before m_frame is advanced, so afterwards m_frame is the frame on which the script
      // ended. A script that ends on its first tick returns 1 and leaves m_frame as it was.
      if (runner.Tick(m_frame / 60.0, m_frame) != State::Running) break;
      ++m_frame;
    }
    return ticks;
  }

  json m_state = json::object();
  // Not reset by Run: a second runner in the same test goes on from this frame unless the test
  // sets it back.
  std::int64_t m_frame = 0;
  std::vector<std::string> m_dumps;
  std::vector<std::pair<std::string, int>> m_prefs;
  std::vector<std::string> m_buttons;  // "down Gas" at frame n
  app::ScriptHooks m_hooks;

  // Separate from the fixture's set-up because some tests need the button hook to stay empty.
  // "Nope" is the one name the hook refuses; accepted calls are noted with their frame.
  void InstallButtons() {
    m_hooks.button = [this](const std::string& name, bool down) -> platform::Status {
      if (name == "Nope") return platform::Error{"no control named \"Nope\""};
      m_buttons.push_back(fmt::format("{} {} @{}", down ? "down" : "up", name, m_frame));
      return platform::Status::Ok();
    };
  }
};

TEST_F(ScriptRunnerTest, WaitAndFramesTakeExactlyTheirTime) {
  auto runner = Make("wait 1\nframes 30\n");
  Run(*runner);
  EXPECT_EQ(runner->GetState(), State::Finished);
  // The wait is over at frame 60 (60 / 60.0 = 1 s) and the 30 frames count on from there: 60 + 30
  // = 90.
  EXPECT_EQ(m_frame, 90);
}

TEST_F(ScriptRunnerTest, InstantStepsRunInOneFrame) {
  auto runner = Make("pref Quality 3\ndump a.json\nexpect /frame == 0\ndump b.json\n");
  // None of these steps needs time, so one tick carries out all four, and the expect between the
  // dumps still sees frame 0.
  EXPECT_EQ(Run(*runner), 1);
  EXPECT_EQ(runner->GetState(), State::Finished);
  EXPECT_EQ(m_dumps, (std::vector<std::string>{"a.json", "b.json"}));
  EXPECT_EQ(m_prefs, (std::vector<std::pair<std::string, int>>{{"Quality", 3}}));
}

TEST_F(ScriptRunnerTest, QuitEndsBeforeLaterSteps) {
  auto runner = Make("frames 2\nquit\ndump never.json\n");
  Run(*runner);
  EXPECT_EQ(runner->GetState(), State::Finished);
  // The script starts on frame 0, so two frames later it is frame 2, and quit takes effect in that
  // same tick.
  EXPECT_EQ(m_frame, 2);
  EXPECT_TRUE(m_dumps.empty());
}

TEST_F(ScriptRunnerTest, FailingExpectNamesLineAndActualValue) {
  auto runner = Make("frames 3\nexpect /frame == 999999\ndump never.json\n");
  Run(*runner);
  ASSERT_EQ(runner->GetState(), State::Failed);
  EXPECT_EQ(runner->Failure(), "script t.txt:2: expect /frame == 999999 failed: actual 3");
  EXPECT_TRUE(m_dumps.empty());
}

TEST_F(ScriptRunnerTest, ExpectOnMissingValueSaysSo) {
  // Even != fails here: a value that isn't there doesn't count as different from 5.
  auto runner = Make("expect /hud/speed != 5\n");
  Run(*runner);
  ASSERT_EQ(runner->GetState(), State::Failed);
  EXPECT_EQ(runner->Failure(), "script t.txt:1: expect /hud/speed != 5 failed: actual: nothing at /hud/speed");
}

TEST_F(ScriptRunnerTest, UntilWaitsForTheConditionAndTimesOut) {
  // The last number is the timeout in seconds. Two seconds would be frame 120, so the condition,
  // met at frame 45, comes first.
  auto passes = Make("until /frame >= 45 2\ndump done.json\n");
  Run(*passes);
  EXPECT_EQ(passes->GetState(), State::Finished);
  EXPECT_EQ(m_frame, 45);
  EXPECT_EQ(m_dumps.size(), 1u);

  // Puts the clock back to 0, so the timeout of 0.5 s falls on frame 30 (30 / 60.0) instead of
  // being counted from 45.
  m_frame = 0;
  auto times = Make("until /frame == -1 0.5\n");
  Run(*times);
  ASSERT_EQ(times->GetState(), State::Failed);
  EXPECT_EQ(m_frame, 30) << "fails once half a second has passed";
  EXPECT_EQ(times->Failure(), "script t.txt:1: until /frame == -1 timed out after 0.5 s: actual 30");
}

TEST_F(ScriptRunnerTest, PressAndHoldReleaseOnTime) {
  InstallButtons();
  auto runner = Make("press Sirine\nhold Gas 0.5\ndown Brake\nup Brake\n");
  Run(*runner);
  EXPECT_EQ(runner->GetState(), State::Finished);
  // A press goes down on frame 0 and up on the next. The hold begins in the tick that ends the
  // press, so its 0.5 s run from frame 1 to frame 31. The plain down and up take no time and share
  // that frame.
  EXPECT_EQ(m_buttons, (std::vector<std::string>{"down Sirine @0", "up Sirine @1", "down Gas @1", "up Gas @31",
                                                 "down Brake @31", "up Brake @31"}));
}

TEST_F(ScriptRunnerTest, StepsWithoutTheirLayerFailInsteadOfPassing) {
  // m_hooks stays empty in this test, so none of these steps has anything to call. Each must end
  // the script with a failure, or a script could pass without having done its work.
  const char* steps[] = {"down Gas", "up Gas",           "press Gas",      "hold Gas 1",     "axis Horizontal 1",
                         "tap Play", "screenshot s.png", "teleport 1 2 3", "sky 22:00 rain", "autopilot on"};
  for (const char* step : steps) {
    auto runner = Make(step);
    Run(*runner);
    ASSERT_EQ(runner->GetState(), State::Failed) << step;
    // Copies only the characters before the first space, so "hold Gas 1" gives "hold", the word
    // the failure text starts with.
    std::string keyword(step, std::string_view(step).find(' '));
    EXPECT_EQ(runner->Failure(), "script t.txt:1: " + keyword + " not available in this build");
  }
}

TEST_F(ScriptRunnerTest, HookAndDumpErrorsFailTheScript) {
  InstallButtons();
  auto runner = Make("down Nope\n");
  Run(*runner);
  ASSERT_EQ(runner->GetState(), State::Failed);
  // For a button step the text repeats the name from the script, then adds the hook's own message.
  EXPECT_EQ(runner->Failure(), "script t.txt:1: down Nope: no control named \"Nope\"");

  // This error comes from the context's writeDump and not from a hook; here only the keyword
  // stands before the message.
  auto dump = Make("dump bad\n");
  Run(*dump);
  ASSERT_EQ(dump->GetState(), State::Failed);
  EXPECT_EQ(dump->Failure(), "script t.txt:1: dump: cannot write bad: No such file or directory");
}

TEST_F(ScriptRunnerTest, TapAxisAndScreenshotReachTheirHooks) {
  std::vector<std::string> calls;
  m_hooks.axis = [&](const std::string& name, float value) {
    calls.push_back(fmt::format("axis {} {}", name, value));
    return platform::Status::Ok();
  };
  m_hooks.tap = [&](const std::string& name) {
    calls.push_back("tap " + name);
    return platform::Status::Ok();
  };
  m_hooks.screenshot = [&](const std::string& file) {
    calls.push_back("shot " + file);
    return platform::Status::Ok();
  };
  // The quotes only hold the two words together: the tap hook receives Play Button without them.
  // screenshotResult is left empty here, and the script still finishes.
  auto runner = Make("axis Horizontal -0.5\ntap \"Play Button\"\nscreenshot out.png\n");
  Run(*runner);
  EXPECT_EQ(runner->GetState(), State::Finished);
  EXPECT_EQ(calls, (std::vector<std::string>{"axis Horizontal -0.5", "tap Play Button", "shot out.png"}));
}

TEST_F(ScriptRunnerTest, TeleportPassesPositionAndHeadingAndReportsItsFailure) {
  std::vector<std::string> calls;
  // The return type is spelled out because the branches return an Error and a Status, which a
  // lambda can't unify by itself. A negative x selects the failure.
  m_hooks.teleport = [&](float x, float y, float z, std::optional<float> heading) -> platform::Status {
    if (x < 0.f) return platform::Error{"no active object tagged \"Player\""};
    // Prints "keep" for an absent heading, so leaving it out can be told apart from a heading of
    // 0.
    calls.push_back(fmt::format("{} {} {} {} @{}", x, y, z, heading ? fmt::format("{}", *heading) : "keep", m_frame));
    return platform::Status::Ok();
  };
  auto runner = Make("teleport 1450 0.5 -553.5 90\nframes 1\nteleport 7 8 9\n");
  Run(*runner);
  EXPECT_EQ(runner->GetState(), State::Finished);
  EXPECT_EQ(calls, (std::vector<std::string>{"1450 0.5 -553.5 90 @0", "7 8 9 keep @1"}));

  auto failing = Make("teleport -1 0 0\nquit\n");
  Run(*failing);
  ASSERT_EQ(failing->GetState(), State::Failed);
  EXPECT_EQ(failing->Failure(), "script t.txt:1: teleport: no active object tagged \"Player\"");
}

TEST_F(ScriptRunnerTest, SkyPassesTheTimeAndTheRainAndReportsItsFailure) {
  std::vector<std::string> calls;
  // The hook captures this by reference, so setting it to false later makes the same hook fail for
  // the second script.
  bool drive = true;
  m_hooks.sky = [&](float timeOfDay, bool rain) -> platform::Status {
    if (!drive) return platform::Error{"no sky clock (DayNightCycles) is running: start a drive first"};
    calls.push_back(fmt::format("{} {} @{}", timeOfDay, rain ? "rain" : "dry", m_frame));
    return platform::Status::Ok();
  };
  auto runner = Make("sky 18:30\nframes 1\nsky 22:00 rain\n");
  Run(*runner);
  EXPECT_EQ(runner->GetState(), State::Finished);
  // Times reach the hook as seconds since midnight: 18:30 is 18 * 3600 + 30 * 60 = 66600, and
  // 22:00 is 79200.
  EXPECT_EQ(calls, (std::vector<std::string>{"66600 dry @0", "79200 rain @1"}));

  drive = false;
  auto failing = Make("sky 12:00\nquit\n");
  Run(*failing);
  ASSERT_EQ(failing->GetState(), State::Failed);
  EXPECT_EQ(failing->Failure(), "script t.txt:1: sky: no sky clock (DayNightCycles) is running: start a drive first");
}

TEST_F(ScriptRunnerTest, AutopilotPassesOnOffAndPayAndReportsItsFailure) {
  std::vector<std::string> calls;
  bool drive = true;
  m_hooks.autopilot = [&](bool on, bool pay) -> platform::Status {
    if (!drive) return platform::Error{"no player's car: start a drive first"};
    calls.push_back(fmt::format("{}{} @{}", on ? "on" : "off", pay ? " pay" : "", m_frame));
    return platform::Status::Ok();
  };
  auto runner = Make("autopilot on\nframes 1\nautopilot on pay\nautopilot off\n");
  Run(*runner);
  EXPECT_EQ(runner->GetState(), State::Finished);
  // The last two steps share frame 1, since switching the autopilot takes no time. A missing "pay"
  // arrives as false.
  EXPECT_EQ(calls, (std::vector<std::string>{"on @0", "on pay @1", "off @1"}));

  drive = false;
  auto failing = Make("autopilot off\nquit\n");
  Run(*failing);
  ASSERT_EQ(failing->GetState(), State::Failed);
  EXPECT_EQ(failing->Failure(), "script t.txt:1: autopilot: no player's car: start a drive first");
}

TEST_F(ScriptRunnerTest, ScreenshotWaitsForThePresentedFrameAndReportsItsFailure) {
  int requests = 0;
  m_hooks.screenshot = [&](const std::string&) {
    ++requests;
    return platform::Status::Ok();
  };
  m_hooks.screenshotResult = [] {
    return platform::Status(platform::Error{"cannot write /ro/s.png: Read-only file system"});
  };
  auto runner = Make("screenshot /ro/s.png\n");
  // Ticked by hand instead of through Run, because the state between the two frames matters: the
  // first tick only asks for the shot, and the second reads screenshotResult.
  EXPECT_EQ(runner->Tick(0.0, 0), State::Running) << "the shot is taken when the frame is presented";
  EXPECT_EQ(runner->Tick(1 / 60.0, 1), State::Failed);
  // The second tick must not ask again, or one step would take two shots.
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(runner->Failure(), "script t.txt:1: screenshot /ro/s.png: cannot write /ro/s.png: Read-only file system");
}

}  // namespace
