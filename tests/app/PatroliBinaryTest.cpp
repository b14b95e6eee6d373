// Runs the real patroli binary headless, as every later feature's tests will, and checks exit
// codes, messages and the state dump.
#include <fmt/core.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/FileSystem.h"
#include "platform/GameProcess.h"
#include "platform/TempFolder.h"

namespace {

using nlohmann::json;
using testing_support::TempFolder;

using RunResult = testing_support::GameRun;
using testing_support::ReadJson;

// Here argv starts with the program itself, which lets a test wrap the game in another command.
// Relative file names in the arguments resolve inside the temporary folder, as the tests that pass
// "fail.txt" or "s.json" rely on.
RunResult RunCommand(const TempFolder& folder, std::vector<std::string> argv) {
  return testing_support::RunProgram(folder, std::move(argv));
}
// Takes only the game's arguments; the binary is supplied by RunGame.
RunResult RunPatroli(const TempFolder& folder, const std::vector<std::string>& args) {
  return testing_support::RunGame(folder, args);
}

// ASSERT_TRUE returns from this helper only, so after a failed write the calling test still goes
// on to its run.
void WriteScript(const TempFolder& folder, const std::string& name, const std::string& text) {
  ASSERT_TRUE(platform::WriteFileAtomic(folder / name, text).IsOk());
}

// Each call with the same folder gives the same data folder, so successive runs within one test
// share preferences, while tests with their own TempFolder stay apart.
std::vector<std::string> Headless(const TempFolder& folder, std::vector<std::string> more) {
  std::vector<std::string> args{"--headless", "--fixed-step", "--data-dir", folder / "data"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(PatroliBinary, HeadlessFixedStepRunWritesDumpAtExit) {
  TempFolder dir;
  auto run = RunPatroli(dir, {"--headless", "--fixed-step", "--frames", "120", "--data-dir", dir / "data",
                              "--dump-state", dir / "data/s.json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  json state = ReadJson(dir / "data/s.json");
  ASSERT_TRUE(state.is_object()) << platform::ReadFile(dir / "data/s.json").Value();
  EXPECT_EQ(state["frame"], 120);
  // A fixed step is 1/60 s, so 120 frames make 2.0 s however long the run really takes.
  EXPECT_NEAR(state["unscaledTime"].get<double>(), 2.0, 1e-6);
  EXPECT_EQ(state["timeScale"], 1.0);
  EXPECT_EQ(state["activeScene"], "Main Menu");
  EXPECT_EQ(state["scenes"], json::array({"Main Menu"}));
  EXPECT_GE(state["objects"].get<int>(), 2);
  EXPECT_TRUE(state["prefs"].is_object());
  EXPECT_TRUE(state.contains("time"));
  EXPECT_TRUE(state.contains("profile")) << "sections registered by the layers are part of the dump";
  EXPECT_TRUE(platform::Exists(dir / "data/patroli.log")) << "the log goes to the data folder";
}

TEST(PatroliBinary, FixedStepRunsAreDeterministic) {
  TempFolder dir;
  for (const char* name : {"a.json", "b.json"}) {
    auto run = RunPatroli(dir, Headless(dir, {"--frames", "75", "--dump-state", dir / name}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  // Compares the raw text, so even a change in number formatting or key order fails. Both runs use
  // one data folder, the second starting with whatever the first left there; a dump field that
  // depends on the wall clock or on the number of starts would break this.
  EXPECT_EQ(platform::ReadFile(dir / "a.json").Value(), platform::ReadFile(dir / "b.json").Value());
}

TEST(PatroliBinary, FailingExpectExitsOneNamingLineAndActualValue) {
  TempFolder dir;
  WriteScript(dir, "fail.txt", "# checks a frame count that never comes\nframes 30\nexpect /frame == 999999\n");
  // No --frames limit is given: the failing expect itself has to end the run.
  auto run = RunPatroli(dir, Headless(dir, {"--script", "fail.txt", "--dump-state", "after.json"}));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("script fail.txt:3: expect /frame == 999999 failed: actual 30"), std::string::npos) << run.err;
  EXPECT_EQ(ReadJson(dir / "after.json")["frame"], 30) << "the exit dump is still written";
}

TEST(PatroliBinary, UntilTimingOutFails) {
  TempFolder dir;
  WriteScript(dir, "until.txt", "until /activeScene == \"Nowhere\" 0.5\n");
  auto run = RunPatroli(dir, Headless(dir, {"--script", "until.txt", "--dump-state", "after.json"}));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(
      run.err.find("script until.txt:1: until /activeScene == \"Nowhere\" timed out after 0.5 s: actual \"Main Menu\""),
      std::string::npos)
      << run.err;
  // The time limit is counted in game time: 0.5 s at 60 steps a second is 30 frames.
  EXPECT_EQ(ReadJson(dir / "after.json")["frame"], 30);
}

TEST(PatroliBinary, ScriptRunsToItsEndThenQuits) {
  TempFolder dir;
  WriteScript(dir, "ok.txt",
              "until /scenes contains \"Main Menu\" 1\n"
              "frames 10\n"
              "pref \"Key With Spaces\" 7\n"
              "expect \"/prefs/Key With Spaces\" == 7\n"
              "dump mid.json\n"
              "wait 0.5\n"
              "expect /unscaledTime >= 0.5\n");
  auto run = RunPatroli(dir, Headless(dir, {"--script", "ok.txt", "--dump-state", "end.json"}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  json mid = ReadJson(dir / "mid.json");
  EXPECT_EQ(mid["prefs"]["Key With Spaces"], 7);
  json end = ReadJson(dir / "end.json");
  // Between the two dumps only "wait 0.5" lets time pass, which is 30 frames; the dump and expect
  // steps must not use up a frame themselves.
  EXPECT_EQ(end["frame"].get<int>(), mid["frame"].get<int>() + 30);

  // The preference was written to the data folder and is there on the next start.
  auto prefs = platform::ReadFile(dir / "data/prefs.ini");
  ASSERT_TRUE(prefs.IsOk()) << prefs.Message();
  // The key is stored without the quotes that the script needs around its spaces.
  EXPECT_NE(prefs.Value().find("Key With Spaces=7\n"), std::string::npos) << prefs.Value();
  WriteScript(dir, "again.txt", "expect \"/prefs/Key With Spaces\" == 7\n");
  // A new process with the same data folder and no pref step, so the 7 can only come from the
  // file.
  EXPECT_EQ(RunPatroli(dir, Headless(dir, {"--script", "again.txt"})).exitCode, 0);
}

TEST(PatroliBinary, TestTrackCarPassesFortyWhenGasIsHeldFiveSeconds) {
  TempFolder dir;
  WriteScript(dir, "track.txt",
              "until /activeScene == \"Test Track\" 5\n"
              "frames 10\n"
              "hold Gas 5\n"
              "expect /player/speedKmh > 40\n"
              "dump track.json\n");
  // The script first waits for the track scene and ten more frames, so the five seconds of gas
  // start with the car already in place.
  auto run = RunPatroli(dir, Headless(dir, {"--track", "--script", "track.txt"}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  json state = ReadJson(dir / "track.json");
  // Above first gear, the gearbox must have shifted up while the gas was held.
  EXPECT_GT(state["player"]["gear"].get<int>(), 1);
  // Released, the car rolls on: the script left the pedal up.
  WriteScript(dir, "coast.txt",
              "until /activeScene == \"Test Track\" 5\n"
              "frames 10\n"
              "down Gas\n"
              "wait 3\n"
              "up Gas\n"
              "frames 2\n"
              "dump coast.json\n");
  ASSERT_EQ(RunPatroli(dir, Headless(dir, {"--track", "--script", "coast.txt"})).exitCode, 0);
  json coast = ReadJson(dir / "coast.json");
  // The dump comes two frames after the pedal is released, so most of the speed gained in the 3 s
  // must still be there; a car stopped by the release would fail.
  EXPECT_GT(coast["player"]["speedKmh"].get<double>(), 10.0);
}

TEST(PatroliBinary, BadScriptLineFailsBeforeTheRun) {
  TempFolder dir;
  WriteScript(dir, "bad.txt", "frames 10\nexpect /frame === 3\n");
  auto run = RunPatroli(dir, Headless(dir, {"--script", "bad.txt", "--frames", "100000"}));
  EXPECT_EQ(run.exitCode, 1);
  // This is a complaint about the syntax, naming the unknown operator, not a failed comparison
  // with an actual value.
  EXPECT_NE(run.err.find("script bad.txt:2: expect: '===' is not one of"), std::string::npos) << run.err;
}

// Exit code 2 is for a command line that can't be understood, while failed scripts and failed
// starts give 1. Each case puts the faulty option first because the loop looks for args[0] in the
// message; one case is an unknown option, the others known options with a bad value.
TEST(PatroliBinary, UsageErrorsExitTwoWithOneLine) {
  TempFolder dir;
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"}, {"--size", "wide"}, {"--frames", "many"}, {"--log-level", "chatty"}};
  for (const auto& args : cases) {
    auto run = RunPatroli(dir, args);
    EXPECT_EQ(run.exitCode, 2) << args[0];
    // One newline means one finished line, so a usage text printed after the message would fail
    // here.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(args[0]), std::string::npos) << run.err;
  }
}

TEST(PatroliBinary, DamagedPreferencesAreKeptAsideAndTheGameStarts) {
  TempFolder dir;
  ASSERT_TRUE(platform::CreateFolder(dir / "data").IsOk());
  // The first line is well formed on purpose: the dump below must show Quality 2 rather than this
  // 0, which proves that a single bad line rejects the whole file.
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "data/prefs.ini", "Quality=0\nthis is not a preference\n").IsOk());
  auto run = RunPatroli(dir, Headless(dir, {"--frames", "5", "--dump-state", "s.json"}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("line 2"), std::string::npos) << run.err;
  // Nothing of the damaged file is used: the store starts empty and the first start writes the
  // defaults.
  EXPECT_EQ(ReadJson(dir / "s.json")["prefs"]["Quality"], 2);
  int kept = 0;
  for (auto& entry : std::filesystem::directory_iterator(dir / "data")) {
    // rfind with position 0 matches only at the start of the name, so whatever follows "damaged-"
    // doesn't matter.
    if (entry.path().filename().string().rfind("prefs.ini.damaged-", 0) == 0) ++kept;
  }
  EXPECT_EQ(kept, 1);
}

TEST(PatroliBinary, DataFolderInTheWayIsOneClearLine) {
  TempFolder dir;
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "file", "x").IsOk());
  // The arguments are well formed, but a plain file stands where the data folder should go, hence
  // exit code 1 and not 2.
  auto run = RunPatroli(dir, {"--headless", "--frames", "1", "--data-dir", dir / "file"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.err.find(dir / "file"), std::string::npos) << run.err;
}

TEST(PatroliBinary, SaveSubcommandReachesTheProfileCommand) {
  TempFolder dir;
  auto made = RunPatroli(dir, {"save", "new", "datas1.22.zdx"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  EXPECT_TRUE(platform::Exists(dir / "datas1.22.zdx"));
  auto dumped = RunPatroli(dir, {"save", "dump", "datas1.22.zdx"});
  ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
  // The whole standard output is parsed, so any extra text printed around the JSON makes the parse
  // fail.
  EXPECT_TRUE(json::parse(dumped.out, nullptr, false).is_object()) << dumped.out;
}

// A windowed run under a virtual display of its own: the screenshot step writes the presented frame.
TEST(PatroliBinary, WindowedRunUnderXvfbTakesScreenshots) {
  TempFolder dir;
  // The screenshot step takes a frame to be presented: 5 frames plus that one give the 6 expected.
  WriteScript(dir, "shot.txt", "frames 5\nscreenshot shot.png\nexpect /frame == 6\n");
  // The -a option lets xvfb-run pick a free display number, so parallel runs don't collide. The
  // window size differs from the 1280x720 screen, so the size check below can tell a picture of
  // the window from one of the whole display.
  auto run = RunCommand(dir, {"xvfb-run", "-a", "-s", "-screen 0 1280x720x24", PATROLI_BINARY, "--fixed-step", "--size",
                              "320x240", "--data-dir", dir / "data", "--script", "shot.txt"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  auto png = platform::ReadFile(dir / "shot.png");
  ASSERT_TRUE(png.IsOk()) << png.Message();
  // A PNG has its width at byte 16 and its height at byte 20, four bytes each, so the reads below
  // need 24 bytes.
  ASSERT_GT(png.Value().size(), 24u);
  // Starts at 1 because the first signature byte is not a letter.
  EXPECT_EQ(png.Value().substr(1, 3), "PNG");
  // Reads a big-endian number: 320 is stored as 0, 0, 1, 64, giving 256 + 64. The bytes must be
  // unsigned, since the 240 of the height would be -16 in a signed char and spoil the result.
  auto be32 = [&](std::size_t at) {
    const auto* b = reinterpret_cast<const unsigned char*>(png.Value().data() + at);
    return (b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
  };
  EXPECT_EQ(be32(16), 320);
  EXPECT_EQ(be32(20), 240);
}

}  // namespace
