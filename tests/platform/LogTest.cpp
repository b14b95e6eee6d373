/*
 * Checks the log's level filter, its file with one kept predecessor, and its sinks. The tests
 * write through the free Log functions and read back the file or the lines a sink collected. All
 * of them share the one Log instance, so level, file and stderr setting carry over from test to
 * test unless the fixture resets them.
 */
#include "platform/Log.h"

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/TempFolder.h"

using platform::Log;
using platform::LogLevel;
using testing_support::TempFolder;

namespace {

// Routes the log to a file of its own for one test and restores the defaults afterwards.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override { Log::Instance().SetStderrEnabled(false); }
  // Runs before the fixture's members are destroyed, so the file is closed while m_dir still
  // exists.
  void TearDown() override {
    Log::Instance().CloseFile();
    Log::Instance().SetLevel(LogLevel::Info);
    Log::Instance().SetStderrEnabled(true);
  }
  TempFolder m_dir;
};

TEST_F(LogTest, ParsesLevelNames) {
  EXPECT_EQ(platform::ParseLogLevel("debug"), LogLevel::Debug);
  EXPECT_EQ(platform::ParseLogLevel("info"), LogLevel::Info);
  EXPECT_EQ(platform::ParseLogLevel("warn"), LogLevel::Warn);
  EXPECT_EQ(platform::ParseLogLevel("warning"), LogLevel::Warn);
  EXPECT_EQ(platform::ParseLogLevel("error"), LogLevel::Error);
  // An unknown or empty name gives no value rather than a default level, which leaves the choice
  // to the caller.
  EXPECT_FALSE(platform::ParseLogLevel("loud").has_value());
  EXPECT_FALSE(platform::ParseLogLevel("").has_value());
}

TEST_F(LogTest, FileGetsLinesAtOrAboveLevel) {
  const std::string path = m_dir / "patroli.log";
  ASSERT_TRUE(Log::Instance().OpenFile(path).IsOk());
  Log::Instance().SetLevel(LogLevel::Warn);
  platform::LogDebug("hidden {}", 1);
  platform::LogInfo("hidden {}", 2);
  platform::LogWarn("shown {}", 3);
  platform::LogError("shown {}", 4);
  // The log is still open here, so each line must reach the file without waiting for a close.
  auto text = platform::ReadFile(path).Value();
  EXPECT_EQ(text.find("hidden"), std::string::npos) << text;
  EXPECT_NE(text.find("warn: shown 3\n"), std::string::npos) << text;
  EXPECT_NE(text.find("error: shown 4\n"), std::string::npos) << text;
}

TEST_F(LogTest, OpeningKeepsThePreviousRunAndStartsFresh) {
  const std::string path = m_dir / "patroli.log";
  ASSERT_TRUE(Log::Instance().OpenFile(path).IsOk());
  platform::LogInfo("first run");
  // Opening the same path again moves the existing file to the name with ".1" and begins an empty
  // one.
  ASSERT_TRUE(Log::Instance().OpenFile(path).IsOk());
  platform::LogInfo("second run");
  EXPECT_EQ(platform::ReadFile(path).Value().find("first run"), std::string::npos);
  EXPECT_NE(platform::ReadFile(path).Value().find("second run"), std::string::npos);
  EXPECT_NE(platform::ReadFile(path + ".1").Value().find("first run"), std::string::npos);
}

TEST_F(LogTest, SinksReceiveFormattedLines) {
  std::vector<std::pair<LogLevel, std::string>> lines;
  int id =
      Log::Instance().AddSink([&](LogLevel level, std::string_view message) { lines.emplace_back(level, message); });
  platform::LogInfo("coins {}", 250);
  // The sink holds a reference to the local vector, so it must be removed before the test ends.
  Log::Instance().RemoveSink(id);
  platform::LogInfo("after removal");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].first, LogLevel::Info);
  EXPECT_EQ(lines[0].second, "coins 250");
}

TEST_F(LogTest, OpenFileInMissingFolderFailsWithMessage) {
  // OpenFile does not create the missing parent folder; it reports the path instead.
  auto status = Log::Instance().OpenFile(m_dir / "missing/patroli.log");
  ASSERT_FALSE(status.IsOk());
  EXPECT_NE(status.Message().find("missing/patroli.log"), std::string::npos);
}

}  // namespace
