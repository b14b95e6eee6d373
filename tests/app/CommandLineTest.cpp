/*
 * Checks how command line arguments become options, or a message with an exit code. The tests go
 * through Parse, which builds an argument array as main would receive it, except for the size
 * table, which calls ParseSize directly. A successful parse fills options; help and usage errors
 * leave it empty and differ in their exit code.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/TempFolder.h"

using app::ParseCommandLine;

namespace {

app::CommandLine Parse(std::vector<std::string> args) {
  // The program name goes in before the pointers are gathered, because inserting later could move
  // the strings and leave the pointers dangling. The by-value args keeps them valid for the call.
  args.insert(args.begin(), "patroli");
  std::vector<const char*> argv;
  for (auto& arg : args) argv.push_back(arg.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLine, DefaultsWithoutArguments) {
  auto parsed = Parse({});
  // Stops the test here on failure, since the next line dereferences the optional.
  ASSERT_TRUE(parsed.options.has_value()) << parsed.message;
  const auto& o = *parsed.options;
  EXPECT_FALSE(o.headless);
  EXPECT_FALSE(o.fixedStep);
  EXPECT_FALSE(o.frames.has_value());
  EXPECT_EQ(o.width, 1280);
  EXPECT_EQ(o.height, 720);
  EXPECT_EQ(o.logLevel, platform::LogLevel::Info);
  EXPECT_FALSE(o.isSaveCommand);
}

TEST(CommandLine, ReadsEveryFlag) {
  testing_support::TempFolder dir;
  // The script has to exist, as a path to a missing one is a usage error; the dump file is only
  // named.
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "s.txt", "quit\n").IsOk());
  auto parsed =
      Parse({"--headless", "--fixed-step", "--frames", "120", "--data-dir", dir.Path(), "--script", dir / "s.txt",
             "--dump-state", "out.json", "--size", "800x600", "--log-level", "debug", "--fps", "--gallery", "--track"});
  ASSERT_TRUE(parsed.options.has_value()) << parsed.message;
  const auto& o = *parsed.options;
  EXPECT_TRUE(o.headless);
  EXPECT_TRUE(o.fixedStep);
  EXPECT_EQ(o.frames, 120);
  EXPECT_EQ(o.dataDir, dir.Path());
  EXPECT_EQ(o.scriptFile, dir / "s.txt");
  EXPECT_EQ(o.dumpStateFile, "out.json");
  EXPECT_EQ(o.width, 800);
  EXPECT_EQ(o.height, 600);
  EXPECT_EQ(o.logLevel, platform::LogLevel::Debug);
  EXPECT_TRUE(o.showFps);
  EXPECT_TRUE(o.gallery);
  EXPECT_TRUE(o.track);
}

TEST(CommandLine, UsageErrorsExitTwoWithOneLine) {
  struct Case {
    std::vector<std::string> args;
    // Text the message must contain: the flag for a bad size or frame count, but the offending
    // value itself for a log level or script.
    const char* mentions;
  };
  const Case cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"--size", "big"}, "--size"},
      {{"--size", "1280x"}, "--size"},
      {{"--size", "0x720"}, "--size"},
      {{"--size", "1280x720x3"}, "--size"},
      {{"--size", "-1x720"}, "--size"},
      {{"--frames", "abc"}, "--frames"},
      {{"--frames", "-5"}, "--frames"},
      {{"--frames", "0"}, "--frames"},
      {{"--frames"}, "--frames"},
      {{"--log-level", "loud"}, "loud"},
      {{"--script", "/no/such/script.txt"}, "/no/such/script.txt"},
      {{"stray"}, "stray"},
  };
  for (const Case& c : cases) {
    auto parsed = Parse(c.args);
    SCOPED_TRACE(c.args.front());
    EXPECT_FALSE(parsed.options.has_value());
    EXPECT_EQ(parsed.exitCode, 2);
    EXPECT_EQ(parsed.message.find('\n'), std::string::npos) << parsed.message;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(parsed.message.rfind("patroli: ", 0), 0u) << parsed.message;
    EXPECT_NE(parsed.message.find(c.mentions), std::string::npos) << parsed.message;
  }
}

TEST(CommandLine, HelpExitsZeroWithUsage) {
  auto parsed = Parse({"--help"});
  EXPECT_FALSE(parsed.options.has_value());
  // Options are empty here just as after an error, so the exit code of 0 is what sets help apart.
  EXPECT_EQ(parsed.exitCode, 0);
  EXPECT_NE(parsed.message.find("--headless"), std::string::npos);
  EXPECT_NE(parsed.message.find("--dump-state"), std::string::npos);
}

TEST(CommandLine, SaveSubcommandKeepsItsArguments) {
  auto parsed = Parse({"save", "dump", "datas1.22.zdx"});
  ASSERT_TRUE(parsed.options.has_value()) << parsed.message;
  EXPECT_TRUE(parsed.options->isSaveCommand);
  EXPECT_EQ(parsed.options->saveArgs, (std::vector<std::string>{"dump", "datas1.22.zdx"}));

  // A flag after the subcommand's own words is passed through in order, not refused as unknown the
  // way --bogus is.
  auto flagsAfter = Parse({"save", "write", "f.zdx", "--from", "x.json"});
  ASSERT_TRUE(flagsAfter.options.has_value()) << flagsAfter.message;
  EXPECT_EQ(flagsAfter.options->saveArgs, (std::vector<std::string>{"write", "f.zdx", "--from", "x.json"}));
}

TEST(CommandLine, ParseSizeTable) {
  // The extra parentheses keep the macro from splitting the pair at its comma.
  EXPECT_EQ(app::ParseSize("1920x1080"), (std::pair{1920, 1080}));
  EXPECT_EQ(app::ParseSize("1x1"), (std::pair{1, 1}));
  // The whole string must match: a capital X, a fraction, or a space at either end is refused, and
  // so is a width as large as 99999.
  for (const char* bad : {"", "x", "1920", "1920X1080", "1920x", "x1080", "99999x10", "1.5x2", " 10x10", "10x10 "}) {
    EXPECT_FALSE(app::ParseSize(bad).has_value()) << bad;
  }
}

}  // namespace
