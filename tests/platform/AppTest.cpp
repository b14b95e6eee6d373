/*
 * Checks the application facts, the quit flag and the opening of links through the desktop. The
 * link tests put a fake opener script into a temporary folder and let the PATH search find it. One
 * test inspects the command that would be run; the other really launches it and reads back the
 * arguments the script recorded.
 */
#include "platform/App.h"

#include <sys/stat.h>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/TempFolder.h"

using platform::App;
using testing_support::TempFolder;

namespace {

TEST(App, FactsAndQuitFlag) {
  EXPECT_EQ(App::Version(), "1.22");
  EXPECT_EQ(App::Identifier(), "com.patroli.game");
  // The flag outlives a single test, so it is cleared before the first check and again at the end.
  App::ClearQuitRequest();
  EXPECT_FALSE(App::IsQuitRequested());
  App::Quit();
  EXPECT_TRUE(App::IsQuitRequested());
  App::ClearQuitRequest();
}

// A stand-in for the desktop opener that records how it was called.
std::string MakeFakeOpener(const TempFolder& dir) {
  // The file name matters, because the opener is looked up by name in the PATH folders.
  std::string script = dir / "xdg-open";
  // The script writes the argument count and the first argument to args.tmp, then renames it, so a
  // reader polling for args never sees a half-written file.
  EXPECT_TRUE(platform::WriteFileAtomic(script,
                                        "#!/bin/sh\n"
                                        "printf '%s\\n' \"$#\" \"$1\" > \"$(dirname \"$0\")/args.tmp\"\n"
                                        "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args\"\n")
                  .IsOk());
  ::chmod(script.c_str(), 0755);
  return script;
}

TEST(App, OpenCommandNeedsDisplayAndOpener) {
  TempFolder dir;
  std::string opener = MakeFakeOpener(dir);
  // The first entry does not exist, so the search has to carry on to the second.
  std::string path = "/nonexistent:" + dir.Path();
  auto command = platform::DesktopOpenCommand("https://example.org/a b", ":0", nullptr, path.c_str());
  ASSERT_TRUE(command.has_value());
  EXPECT_EQ(*command, (std::vector<std::string>{opener, "https://example.org/a b"}));
  EXPECT_TRUE(platform::DesktopOpenCommand("x", nullptr, "wayland-0", path.c_str()).has_value());

  EXPECT_FALSE(platform::DesktopOpenCommand("x", nullptr, nullptr, path.c_str()).has_value()) << "no display";
  EXPECT_FALSE(platform::DesktopOpenCommand("x", "", "", path.c_str()).has_value()) << "empty display";
  EXPECT_FALSE(platform::DesktopOpenCommand("x", ":0", nullptr, "/nonexistent").has_value()) << "no opener";
  // An empty link, one that looks like an option, and ones holding control characters (newline,
  // DEL) yield no command.
  for (const char* bad : {"", "--help", "a\nb", "a\x7f"}) {
    EXPECT_FALSE(platform::DesktopOpenCommand(bad, ":0", nullptr, path.c_str()).has_value()) << bad;
  }
}

TEST(App, OpenURLPassesTheLinkAsOneArgumentWithoutAShell) {
  TempFolder dir;
  MakeFakeOpener(dir);
  const char* oldPath = std::getenv("PATH");
  const char* oldDisplay = std::getenv("DISPLAY");
  std::string savedPath = oldPath ? oldPath : "";
  std::string savedDisplay = oldDisplay ? oldDisplay : "";
  ::setenv("PATH", (dir.Path() + ":/usr/bin:/bin").c_str(), 1);
  ::setenv("DISPLAY", ":99", 1);

  // A shell would split this at the semicolon and expand $HOME and the backticks; the recorded
  // text must match it character for character.
  const std::string url = "market://details?id=com.patroli.game;touch $HOME/pwned `id` 'q' \"dq\"";
  App::OpenURL(url);

  ::setenv("PATH", savedPath.c_str(), 1);
  if (oldDisplay)
    ::setenv("DISPLAY", savedDisplay.c_str(), 1);
  else
    ::unsetenv("DISPLAY");

  std::string args = dir / "args";
  // The script runs as a separate process, so its result is awaited for up to 500 x 10 ms, about 5
  // s.
  for (int i = 0; i < 500 && !platform::Exists(args); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  auto recorded = platform::ReadFile(args);
  ASSERT_TRUE(recorded.IsOk()) << recorded.Message();
  EXPECT_EQ(recorded.Value(), "1\n" + url + "\n");
}

}  // namespace
