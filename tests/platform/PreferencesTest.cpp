/*
 * Checks the integer settings store: its text format, its treatment of damaged files and when it
 * writes. Values are set in one Preferences object and read back through a second one on the same
 * path, so what is compared has been through the file. Parse and Serialize are also called
 * directly on text. Failures and write counts come from replaced file operations, passed in when
 * the store is built.
 */
#include "platform/Preferences.h"

#include <cerrno>
#include <climits>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/TempFolder.h"

using platform::Preferences;
using testing_support::TempFolder;
using Outcome = Preferences::LoadReport::Outcome;

namespace {

// Sorted because a directory iterator gives names in no fixed order.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Preferences, GetIntReturnsDefaultUntilSet) {
  Preferences prefs;
  EXPECT_EQ(prefs.GetInt("Quality"), 0);
  // Asking with a default does not store it: the key is still absent afterwards.
  EXPECT_EQ(prefs.GetInt("Quality", 2), 2);
  EXPECT_FALSE(prefs.HasKey("Quality"));
  prefs.SetInt("Quality", 3);
  EXPECT_TRUE(prefs.HasKey("Quality"));
  EXPECT_EQ(prefs.GetInt("Quality", 2), 3);
  prefs.DeleteKey("Quality");
  EXPECT_FALSE(prefs.HasKey("Quality"));
  EXPECT_EQ(prefs.GetInt("Quality", 2), 2);
}

TEST(Preferences, RoundTripThroughFileKeepsAwkwardKeysAndExtremeValues) {
  TempFolder dir;
  const std::string path = dir / "prefs.ini";
  // Most of these keys would break the format if written raw: '=' ends a key, '%' starts an
  // escape, '#' and ';' start a comment, a line break splits the entry and outer spaces are
  // trimmed.
  const std::vector<std::pair<std::string, int>> entries = {
      {"Quality", 2},     {"EscortCarLevel0", 7}, {"Key With Spaces", -1},    {" leading and trailing ", 5},
      {"a=b", 1},         {"100%", 100},          {"#not a comment", 3},      {";nor this", 4},
      {"line\nbreak", 9}, {"tab\there", 8},       {"Garage \xe8\xbd\xa6", 6},  // UTF-8 passes through as is
      {"min", INT_MIN},   {"max", INT_MAX},
  };
  {
    // The scope ends this store before the file is read again, so the second one can know the
    // values only from disk.
    Preferences prefs(path);
    EXPECT_EQ(prefs.Load().outcome, Outcome::Missing);
    for (auto& [key, value] : entries) prefs.SetInt(key, value);
    ASSERT_TRUE(prefs.Save().IsOk());
  }
  Preferences reloaded(path);
  ASSERT_EQ(reloaded.Load().outcome, Outcome::Loaded);
  EXPECT_EQ(reloaded.Keys().size(), entries.size());
  for (auto& [key, value] : entries) {
    EXPECT_TRUE(reloaded.HasKey(key)) << key;
    // The default 12345 is none of the stored values, so a lost key cannot pass as a match.
    EXPECT_EQ(reloaded.GetInt(key, 12345), value) << key;
  }
}

TEST(Preferences, FileIsOneReadableKeyValuePerLine) {
  std::map<std::string, int, std::less<>> values{{"SFX", 1}, {"Quality", 2}, {"Key With Spaces", 3}};
  std::string text = Preferences::Serialize(values);
  // The line breaks on both sides demand a whole line. This key sorts first in the map, so the
  // text must also have a line before the first entry.
  EXPECT_NE(text.find("\nKey With Spaces=3\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nQuality=2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nSFX=1\n"), std::string::npos) << text;
}

TEST(Preferences, ParserAcceptsHandEditedFiles) {
  // Mixes Windows and Unix line ends, a blank line, both comment signs, spaces around key and
  // value, signed numbers and a last line without a line break.
  auto parsed = Preferences::Parse("# comment\r\n\n  Quality = 3 \r\n; other comment\nSFX=+1\nBGM=-0\nA=1\nA=2");
  ASSERT_TRUE(parsed.IsOk()) << parsed.Message();
  const auto& v = parsed.Value();
  // Quality, SFX, BGM and A: the repeated key counts once.
  EXPECT_EQ(v.size(), 4u);
  EXPECT_EQ(v.at("Quality"), 3);
  EXPECT_EQ(v.at("SFX"), 1);
  EXPECT_EQ(v.at("BGM"), 0);
  EXPECT_EQ(v.at("A"), 2) << "the last of repeated keys wins";
}

TEST(Preferences, ParserRejectsDamagedLinesNamingTheLine) {
  struct Case {
    const char* text;
    const char* expected;  // part of the message
  };
  // The two range cases lie outside a 32-bit int: 3000000000 is above 2147483647, and -2147483649
  // is one below the minimum. Control bytes are shown as '?' so that the message stays printable.
  const Case cases[] = {
      {"Quality=2\njunk line\n", "line 2: no '='"},
      {"=5\n", "line 1: empty key"},
      {"Quality=\n", "line 1: value \"\""},
      {"Quality=abc\n", "line 1: value \"abc\" of \"Quality\""},
      {"Quality=2.5\n", "line 1: value \"2.5\""},
      {"Quality=3000000000\n", "not a 32-bit whole number"},
      {"Quality=-2147483649\n", "not a 32-bit whole number"},
      {"Quality=+-1\n", "line 1: value"},
      {"bad%zzescape=1\n", "line 1: bad %-escape"},
      {"cut%4=1\n", "line 1: bad %-escape"},
      {"\x01\x02\x03\x04", "line 1: no '=' in \"????\""},
  };
  for (const Case& c : cases) {
    auto parsed = Preferences::Parse(c.text);
    ASSERT_FALSE(parsed.IsOk()) << c.text;
    EXPECT_NE(parsed.Message().find(c.expected), std::string::npos) << parsed.Message();
  }
}

TEST(Preferences, DamagedFileIsKeptAsideAndStoreStartsWithDefaults) {
  TempFolder dir;
  const std::string path = dir / "prefs.ini";
  // The first line is valid on its own, which lets the test check that one bad line discards the
  // whole file.
  const std::string damaged = "Quality=2\n\x7f\x45LF garbage\n";
  ASSERT_TRUE(platform::WriteFileAtomic(path, damaged).IsOk());

  Preferences prefs(path);
  auto report = prefs.Load();
  ASSERT_EQ(report.outcome, Outcome::KeptAside);
  EXPECT_NE(report.message.find("line 2"), std::string::npos) << report.message;
  EXPECT_EQ(report.keptAs.rfind(path + ".damaged-", 0), 0u) << report.keptAs;
  EXPECT_EQ(platform::ReadFile(report.keptAs).Value(), damaged) << "the damaged file is kept byte for byte";
  // The damaged file is moved, not copied, so the next save starts from a free path.
  EXPECT_FALSE(platform::Exists(path));
  EXPECT_FALSE(prefs.HasKey("Quality")) << "nothing from a damaged file is used";

  prefs.SetInt("Quality", 1);
  ASSERT_TRUE(prefs.FlushIfDirty().IsOk());
  Preferences again(path);
  EXPECT_EQ(again.Load().outcome, Outcome::Loaded);
  EXPECT_EQ(again.GetInt("Quality"), 1);

  // A second damaged file in the same second gets a name of its own.
  ASSERT_TRUE(platform::WriteFileAtomic(path, "broken").IsOk());
  // Load works on a temporary store here, as only its report is needed.
  auto second = Preferences(path).Load();
  ASSERT_EQ(second.outcome, Outcome::KeptAside);
  EXPECT_NE(second.keptAs, report.keptAs);
  EXPECT_EQ(platform::ReadFile(report.keptAs).Value(), damaged);
  // Only the two kept files remain: the second load moved prefs.ini away as well.
  EXPECT_EQ(FilesIn(dir.Path()).size(), 2u);
}

TEST(Preferences, UnreadableFileIsKeptAsideToo) {
  TempFolder dir;
  const std::string path = dir / "prefs.ini";
  ASSERT_TRUE(platform::CreateFolder(path).IsOk());  // a folder where the file should be
  Preferences prefs(path);
  auto report = prefs.Load();
  EXPECT_EQ(report.outcome, Outcome::KeptAside);
  EXPECT_TRUE(platform::IsFolder(report.keptAs));
  prefs.SetInt("SFX", 0);
  // The save can succeed only because Load moved the folder away; a file cannot be renamed over a
  // folder.
  EXPECT_TRUE(prefs.Save().IsOk()) << "the store works again once the way is clear";
}

TEST(Preferences, OversizedFileIsRefusedUnreadWithOneLogLine) {
  TempFolder dir;
  const std::string path = dir / "prefs.ini";
  // Valid lines all the way (a setting, then comments), so only its size can be the reason.
  const std::string comment = "# padding, padding, padding\n";
  // The loop stops at the first size over the cap. With 10 bytes here and 28 in each comment,
  // 37449 comments give 1048582 bytes, just above 1048576.
  std::string big = "Quality=2\n";
  while (big.size() <= Preferences::kMaxFileBytes) big += comment;
  ASSERT_TRUE(platform::WriteFileAtomic(path, big).IsOk());
  std::vector<std::string> lines;
  // Collects warnings and errors only, so the count below is not disturbed by lines of a lower
  // level.
  const int sink = platform::Log::Instance().AddSink([&](platform::LogLevel level, std::string_view line) {
    if (level >= platform::LogLevel::Warn) lines.emplace_back(line);
  });
  Preferences prefs(path);
  auto report = prefs.Load();
  // Removed before the second store loads, and before the vector it refers to goes away.
  platform::Log::Instance().RemoveSink(sink);
  EXPECT_EQ(report.outcome, Outcome::KeptAside);
  EXPECT_FALSE(prefs.HasKey("Quality"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("larger than the 1048576 bytes allowed"), std::string::npos) << lines[0];
  // Just under the cap still loads.
  big.resize(big.size() - comment.size());
  ASSERT_LE(big.size(), Preferences::kMaxFileBytes);
  ASSERT_TRUE(platform::WriteFileAtomic(path, big).IsOk());
  Preferences fits(path);
  EXPECT_EQ(fits.Load().outcome, Outcome::Loaded);
  EXPECT_EQ(fits.GetInt("Quality"), 2);
}

TEST(Preferences, FlushWritesOnlyWhenSomethingChanged) {
  TempFolder dir;
  const std::string path = dir / "prefs.ini";
  int writes = 0;
  platform::FileOps ops = platform::DefaultFileOps();
  // Each atomic write ends in one rename, so counting renames counts finished writes. The real
  // rename still runs, so the file does appear.
  ops.rename = [&writes](const char* from, const char* to) {
    ++writes;
    return std::rename(from, to);
  };
  Preferences prefs(path, ops);
  EXPECT_FALSE(prefs.IsDirty());
  // Nothing has been set, so the flush succeeds without creating a file.
  ASSERT_TRUE(prefs.FlushIfDirty().IsOk());
  EXPECT_EQ(writes, 0);

  prefs.SetInt("BGM", 1);
  prefs.SetInt("SFX", 1);
  prefs.SetInt("BGM", 0);
  EXPECT_TRUE(prefs.IsDirty());
  ASSERT_TRUE(prefs.FlushIfDirty().IsOk());
  EXPECT_EQ(writes, 1) << "changes within a frame are coalesced into one write";
  ASSERT_TRUE(prefs.FlushIfDirty().IsOk());
  EXPECT_EQ(writes, 1);

  // Neither call changes the stored content, so neither may cause a write.
  prefs.SetInt("BGM", 0);  // same value
  prefs.DeleteKey("absent");
  EXPECT_FALSE(prefs.IsDirty());

  // Removing the last keys is a change too. The file is rewritten without entries rather than
  // deleted, so the reload reports Loaded, not Missing.
  prefs.DeleteAll();
  EXPECT_TRUE(prefs.IsDirty());
  ASSERT_TRUE(prefs.FlushIfDirty().IsOk());
  EXPECT_EQ(writes, 2);
  Preferences reloaded(path);
  EXPECT_EQ(reloaded.Load().outcome, Outcome::Loaded);
  EXPECT_TRUE(reloaded.Keys().empty());
}

TEST(Preferences, FailedSaveStaysDirtyAndKeepsOldFile) {
  TempFolder dir;
  const std::string path = dir / "prefs.ini";
  platform::FileOps ops = platform::DefaultFileOps();
  bool diskFull = false;
  // The flag is captured by reference, so the test can switch the failure on and off after the
  // store has been built.
  ops.write = [&diskFull](int fd, const char* data, std::size_t size) -> ssize_t {
    if (diskFull) {
      // Fails as the system call would, with -1 and errno set, so the store's normal error path
      // runs.
      errno = ENOSPC;
      return -1;
    }
    return ::write(fd, data, size);
  };
  Preferences prefs(path, ops);
  prefs.SetInt("Quality", 2);
  ASSERT_TRUE(prefs.Save().IsOk());

  diskFull = true;
  prefs.SetInt("Quality", 0);
  auto status = prefs.FlushIfDirty();
  ASSERT_FALSE(status.IsOk());
  EXPECT_NE(status.Message().find("prefs.ini"), std::string::npos);
  // The change must stay pending, or the value 0 would be lost once the disk has room again.
  EXPECT_TRUE(prefs.IsDirty());
  EXPECT_EQ(Preferences(path).Load().outcome, Outcome::Loaded);
  Preferences onDisk(path);
  (void)onDisk.Load();
  // The value from the first save: the failed write never touched the real file.
  EXPECT_EQ(onDisk.GetInt("Quality"), 2);

  diskFull = false;
  // Nothing is set in between, so this write happens only because the store was still dirty.
  ASSERT_TRUE(prefs.FlushIfDirty().IsOk());
  Preferences later(path);
  (void)later.Load();
  EXPECT_EQ(later.GetInt("Quality"), 0);
}

}  // namespace
