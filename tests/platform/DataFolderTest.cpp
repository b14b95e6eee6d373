/*
 * Checks how the data folder is chosen and then prepared on disk. The choice is tested with plain
 * strings, without touching the environment, while the preparation tests work in temporary folders
 * and cover creation, the environment variable and a failure.
 */
#include "platform/DataFolder.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/TempFolder.h"

using testing_support::TempFolder;

namespace {

TEST(DataFolder, ChoosesFlagThenXdgThenHome) {
  struct Case {
    const char* flag;
    const char* xdg;
    const char* home;
    const char* expected;
  };
  // A flag is used exactly as given, whereas the other two sources get a patroli subfolder. An
  // empty or relative xdg value counts as unset, so "relative/xdg" falls through to home.
  const Case cases[] = {
      {"/tmp/mine", "/xdg", "/home/u", "/tmp/mine"},
      {"", "/xdg", "/home/u", "/xdg/patroli"},
      {"", nullptr, "/home/u", "/home/u/.local/share/patroli"},
      {"", "", "/home/u", "/home/u/.local/share/patroli"},
      {"", "relative/xdg", "/home/u", "/home/u/.local/share/patroli"},
  };
  for (const Case& c : cases) {
    auto folder = platform::ChooseDataFolder(c.flag, c.xdg, c.home);
    ASSERT_TRUE(folder.IsOk()) << folder.Message();
    EXPECT_EQ(folder.Value(), c.expected);
  }
  auto none = platform::ChooseDataFolder("", nullptr, nullptr);
  ASSERT_FALSE(none.IsOk());
  // With no source left, the error has to name the option that lets the user supply a folder.
  EXPECT_NE(none.Message().find("--data-dir"), std::string::npos);
}

TEST(DataFolder, PrepareCreatesMissingFolders) {
  TempFolder dir;
  auto folder = platform::PrepareDataFolder(dir / "deep/er/data");
  ASSERT_TRUE(folder.IsOk()) << folder.Message();
  EXPECT_EQ(folder.Value(), dir / "deep/er/data");
  EXPECT_TRUE(platform::IsFolder(folder.Value()));
}

TEST(DataFolder, PrepareUsesXdgDataHomeFromEnvironment) {
  TempFolder dir;
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied because the pointer from getenv may not survive the setenv below.
  std::string saved = old ? old : "";
  ::setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
  auto folder = platform::PrepareDataFolder("");
  // The variable is restored before the assertions, since a failing ASSERT returns at once and
  // would leave the change for later tests.
  if (old)
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
  ASSERT_TRUE(folder.IsOk()) << folder.Message();
  EXPECT_EQ(folder.Value(), dir / "patroli");
  EXPECT_TRUE(platform::IsFolder(dir / "patroli"));
}

TEST(DataFolder, PrepareReportsAFileInTheWay) {
  TempFolder dir;
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "taken", "x").IsOk());
  auto folder = platform::PrepareDataFolder(dir / "taken");
  ASSERT_FALSE(folder.IsOk());
  EXPECT_NE(folder.Message().find(dir / "taken"), std::string::npos) << folder.Message();
}

}  // namespace
