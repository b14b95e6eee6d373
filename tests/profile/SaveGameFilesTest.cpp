/*
 * Exercises SaveGameFiles against real files in a temporary folder. The usual path is to build the
 * object with FilesIn, call CheckedExistSavedFile, which settles the file name and what exists,
 * and then load or write a profile. The tests then look at the folder and the captured log, since
 * load and write failures are reported by an empty result or false plus one log line. Failures
 * that are hard to cause are injected by replacing moveFile or fileOps. The rule behind most cases
 * is that a player's data is never lost: unreadable files are moved aside and failed saves leave
 * the old file.
 */
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "platform/TempFolder.h"
#include "profile/LogCapture.h"
#include "profile/SaveFile.h"
#include "profile/SaveGameFiles.h"

namespace {

namespace fs = std::filesystem;
using profile::PlayerData;
using profile::SaveGameFiles;
using profile::StartAction;
using profile_test::LogCapture;
using testing_support::TempFolder;

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, the
// same as an empty file.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The length comes from the view, so zero bytes inside the data
// are written too.
void WriteAll(const std::string& path, std::string_view data) {
  std::ofstream out(path, std::ios::binary);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// The exact file content expected for a profile, as a string so that it compares directly with
// ReadAll.
std::string Bytes(const PlayerData& p) {
  const auto b = profile::SerializePlayerData(p);
  return {b.begin(), b.end()};
}

// Pins the version to 1.22, so the file names in the tests do not depend on the version the
// program was built with.
SaveGameFiles FilesIn(const std::string& folder) {
  SaveGameFiles files;
  files.dataFolder = folder;
  files.applicationVersion = "1.22";
  return files;
}

// Returns full paths, in whatever order the folder lists them. The tests expect one entry at most
// and do not depend on that order.
std::vector<std::string> AsideFiles(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().find(".unreadable-") != std::string::npos) out.push_back(e.path().string());
  return out;
}

TEST(SaveGameFiles, ChecksWhichFilesExist) {
  struct Case {
    bool current, previous;
    StartAction action;
  };
  // The four combinations of the two files. When both exist the current one wins, and the previous
  // one is not used for an upgrade again.
  const Case cases[] = {{false, false, StartAction::NewGame},
                        {true, false, StartAction::LoadCurrent},
                        {false, true, StartAction::UpgradePrevious},
                        {true, true, StartAction::LoadCurrent}};
  for (const Case& c : cases) {
    TempFolder dir;
    // A single "x" is not a valid profile. It is enough because this step looks at existence and
    // does not open the file.
    if (c.current) WriteAll(dir / "datas1.22.zdx", "x");
    if (c.previous) WriteAll(dir / "datas1.21.zdx", "x");
    SaveGameFiles files = FilesIn(dir.Path());
    files.CheckedExistSavedFile();
    EXPECT_EQ(files.newSaveGameName, "/datas1.22.zdx");
    EXPECT_EQ(files.IsNewUpdate(), c.current);
    EXPECT_EQ(files.IsOldUpdate(), c.previous);
    EXPECT_EQ(files.IsNewGame(), !c.current && !c.previous);
    EXPECT_EQ(files.Decide(), c.action) << c.current << c.previous;
  }
}

TEST(SaveGameFiles, FileNameFollowsTheApplicationVersion) {
  TempFolder dir;
  SaveGameFiles files = FilesIn(dir.Path());
  // Must be set before CheckedExistSavedFile, which builds the name from it.
  files.applicationVersion = "2.0";
  files.CheckedExistSavedFile();
  EXPECT_EQ(files.newSaveGameName, "/datas2.0.zdx");
  // The name already begins with a slash, so PathOf yields the folder directly followed by the
  // name.
  EXPECT_EQ(files.PathOf(files.newSaveGameName), dir / "datas2.0.zdx");
}

TEST(SaveGameFiles, WritesExactlyTheRecordsAndReadsThemBack) {
  TempFolder dir;
  SaveGameFiles files = FilesIn(dir.Path());
  files.CheckedExistSavedFile();
  PlayerData p = PlayerData::New();
  // The literal is split after \x9C because the b and e that follow are hexadecimal digits and
  // would otherwise be taken into the escape.
  p.name =
      "Polisi \xC3\x9C"
      "ber \xE8\xAD\xA6";
  p.coin = 4242;
  ASSERT_TRUE(files.WriteProfile(p));
  // Compares the complete file, so a byte too many at the end fails as well as a wrong one.
  EXPECT_EQ(ReadAll(dir / "datas1.22.zdx"), Bytes(p));
  const auto loaded = files.LoadProfile(files.newSaveGameName);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(*loaded, p);
}

TEST(SaveGameFiles, ASaveShorterThanTheOldFileLeavesNoTail) {
  TempFolder dir;
  SaveGameFiles files = FilesIn(dir.Path());
  files.CheckedExistSavedFile();
  PlayerData longer = PlayerData::New();
  // Makes the first file about 500 bytes longer than the second, so a save that wrote over it in
  // place would leave a tail.
  longer.name = std::string(500, 'x');
  ASSERT_TRUE(files.WriteProfile(longer));
  ASSERT_TRUE(files.WriteProfile(PlayerData::New()));
  EXPECT_EQ(ReadAll(dir / "datas1.22.zdx"), Bytes(PlayerData::New()));
}

TEST(SaveGameFiles, RepairsWhatItLoadsAndSaysSo) {
  TempFolder dir;
  PlayerData broken = PlayerData::New();
  // Two separate faults in one file: a negative coin becomes 0, and a skin list of 3 is extended
  // to 20.
  broken.coin = -5;
  broken.skinData->resize(3);
  WriteAll(dir / "datas1.22.zdx", Bytes(broken));
  LogCapture log;
  SaveGameFiles files = FilesIn(dir.Path());
  files.CheckedExistSavedFile();
  const auto loaded = files.LoadProfile(files.newSaveGameName);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->coin, 0);
  EXPECT_EQ(loaded->skinData->size(), 20u);
  const auto lines = log.Matching("repaired");
  // Both repairs are expected in one log line, which names the old and the new value.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("coin -5 -> 0"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("skinData had 3 entries"), std::string::npos) << lines[0];
}

TEST(SaveGameFiles, SetsAnUnreadableFileAside) {
  const std::string valid = Bytes(PlayerData::New());
  struct Case {
    const char* label;
    std::string content;
    const char* reason;
  };
  // Each content fails at a different stage: in the middle of the records, at the first byte, for
  // lack of data, and after a stream that is complete but whose root is a string. The last one
  // passes its length of 26, which is 17 header bytes and 9 for the string and end record, because
  // it contains zero bytes.
  const Case cases[] = {
      {"truncated", valid.substr(0, 300), "offset"},
      {"random bytes", std::string("\x7f\x45\x4c\x46\x02\x01\x01 random junk \xff\xfe"),
       "offset 0: not a serialization stream"},
      {"empty", "", "offset 0: empty"},
      {"another record",
       std::string("\x00\x01\x00\x00\x00\xff\xff\xff\xff\x01\x00\x00\x00\x00\x00\x00\x00"
                   "\x06\x01\x00\x00\x00\x02hi\x0b",
                   26),
       "the root object is a string"},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    WriteAll(dir / "datas1.22.zdx", c.content);
    LogCapture log;
    SaveGameFiles files = FilesIn(dir.Path());
    files.CheckedExistSavedFile();
    EXPECT_FALSE(files.LoadProfile(files.newSaveGameName).has_value()) << c.label;

    const auto aside = AsideFiles(dir.Path());
    ASSERT_EQ(aside.size(), 1u) << c.label;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The rest of the name carries the time and is not fixed.
    EXPECT_EQ(aside[0].rfind(dir / "datas1.22.zdx.unreadable-", 0), 0u) << aside[0];
    EXPECT_EQ(ReadAll(aside[0]), c.content) << c.label;
    // The old name has to be free afterwards, or the next save would meet the unreadable file
    // again.
    EXPECT_FALSE(fs::exists(dir / "datas1.22.zdx")) << c.label;
    const auto lines = log.Matching("cannot read");
    ASSERT_EQ(lines.size(), 1u) << c.label;
    EXPECT_NE(lines[0].find(c.reason), std::string::npos) << c.label << ": " << lines[0];
    // The log must give the new path, so that the player's file can be found.
    EXPECT_NE(lines[0].find(aside[0]), std::string::npos) << lines[0];

    // The next save writes a fresh file and the unreadable one stays where it was put.
    ASSERT_TRUE(files.WriteProfile(PlayerData::New())) << c.label;
    EXPECT_EQ(ReadAll(dir / "datas1.22.zdx"), valid);
    EXPECT_EQ(ReadAll(aside[0]), c.content);
  }
}

TEST(SaveGameFiles, AFolderInPlaceOfTheFileIsSetAside) {
  TempFolder dir;
  // Nothing can be read from a folder, yet it is moved like a file and nothing in it is deleted.
  fs::create_directory(dir / "datas1.22.zdx");
  LogCapture log;
  SaveGameFiles files = FilesIn(dir.Path());
  files.CheckedExistSavedFile();
  EXPECT_FALSE(files.LoadProfile(files.newSaveGameName).has_value());
  EXPECT_EQ(AsideFiles(dir.Path()).size(), 1u);
  EXPECT_EQ(log.Matching("is a folder").size(), 1u);
}

TEST(SaveGameFiles, NeverOverwritesAnUnreadableFileItCouldNotMove) {
  TempFolder dir;
  WriteAll(dir / "datas1.22.zdx", "garbage");
  LogCapture log;
  SaveGameFiles files = FilesIn(dir.Path());
  // Stands in for a disk on which nothing can be renamed. Nothing is touched, so the unreadable
  // file stays under the name that the next save would use.
  files.moveFile = [](const std::string&, const std::string& to) -> platform::Status {
    return platform::Error{"cannot move to " + to + ": Read-only file system", EROFS};
  };
  files.CheckedExistSavedFile();
  EXPECT_FALSE(files.LoadProfile(files.newSaveGameName).has_value());
  EXPECT_EQ(log.Matching("cannot set it aside").size(), 1u);
  // With the unreadable file still in place, saving would destroy the sole copy. WriteProfile
  // refuses and says so in the log.
  EXPECT_FALSE(files.WriteProfile(PlayerData::New()));
  EXPECT_EQ(log.Matching("not saving over").size(), 1u);
  EXPECT_EQ(ReadAll(dir / "datas1.22.zdx"), "garbage");
}

TEST(SaveGameFiles, AFailedWriteKeepsThePreviousFile) {
  TempFolder dir;
  SaveGameFiles files = FilesIn(dir.Path());
  files.CheckedExistSavedFile();
  PlayerData before = PlayerData::New();
  before.coin = 12;
  ASSERT_TRUE(files.WriteProfile(before));

  // The disk fills up halfway through the new content.
  platform::FileOps ops = platform::DefaultFileOps();
  // The first call writes half of the data and reports that short count, so the writer has to call
  // again for the rest. The second call fails as a full disk does, with -1 and errno set. For 400
  // bytes, 200 reach the disk before the error.
  ops.write = [calls = 0](int fd, const char* data, std::size_t size) mutable -> ssize_t {
    if (++calls > 1) {
      errno = ENOSPC;
      return -1;
    }
    return ::write(fd, data, size / 2);
  };
  // Only the address is kept here, so ops must outlive the calls that write through it.
  files.fileOps = &ops;
  LogCapture log;
  PlayerData after = PlayerData::New();
  after.coin = 99;
  EXPECT_FALSE(files.WriteProfile(after));
  EXPECT_EQ(log.Matching("save failed").size(), 1u);
  EXPECT_EQ(ReadAll(dir / "datas1.22.zdx"), Bytes(before));
  const auto loaded = files.LoadProfile(files.newSaveGameName);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->coin, 12);
  // Covers cleanup as well: the partly written file must be gone, leaving the save as the single
  // entry.
  for (const auto& e : fs::directory_iterator(dir.Path()))
    EXPECT_EQ(e.path().filename(), "datas1.22.zdx") << "left behind: " << e.path();
}

TEST(SaveGameFilesDeathTest, KilledBetweenWriteAndRenameKeepsThePreviousFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempFolder dir;
  SaveGameFiles files = FilesIn(dir.Path());
  files.CheckedExistSavedFile();
  PlayerData before = PlayerData::New();
  before.name = "Before";
  ASSERT_TRUE(files.WriteProfile(before));

  // The exit with code 0 is reached if WriteProfile returns without ever renaming, and the test
  // then fails because no signal ended the process.
  EXPECT_EXIT(
      {
        platform::FileOps ops = platform::DefaultFileOps();
        ops.rename = [](const char*, const char*) -> int {
          // SIGKILL cannot be caught, so no destructor or cleanup code runs. It strikes at the
          // call that would put the new content under the real name.
          std::raise(SIGKILL);
          return -1;
        };
        files.fileOps = &ops;
        PlayerData after = PlayerData::New();
        after.name = "After";
        files.WriteProfile(after);
        std::exit(0);
      },
      testing::KilledBySignal(SIGKILL), "");

  const auto loaded = files.LoadProfile(files.newSaveGameName);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->name, "Before");
  EXPECT_TRUE(AsideFiles(dir.Path()).empty());
}

// A real full disk: a small tmpfs. Needs the right to mount (root in CI); skipped elsewhere.
TEST(SaveGameFiles, AFullDiskKeepsThePreviousFile) {
  TempFolder dir;
  const std::string mountPoint = dir / "small";
  fs::create_directory(mountPoint);
  if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=16k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << "); the injected write error "
                 << "test covers the same path";
  // Unmounts however the test ends, also when an ASSERT returns early. It is declared after dir
  // and therefore destroyed first, so the mount is gone before the temporary folder is cleaned up.
  struct Unmount {
    std::string path;
    // Detaching works even while something in the mount is still in use.
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{mountPoint};

  SaveGameFiles files = FilesIn(mountPoint);
  files.CheckedExistSavedFile();
  PlayerData before = PlayerData::New();
  ASSERT_TRUE(files.WriteProfile(before));
  // Fill the rest of the disk.
  {
    std::ofstream filler(mountPoint + "/filler", std::ios::binary);
    const std::string block(512, 'f');
    // Up to 64 blocks of 512 bytes are 32 KiB, twice the size of the disk, so the space runs out
    // and the stream's error state ends the loop.
    for (int i = 0; i < 64 && filler; ++i) filler.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  LogCapture log;
  PlayerData after = PlayerData::New();
  // An 8 KiB name needs more room than the filled disk has left.
  after.name = std::string(8192, 'n');
  EXPECT_FALSE(files.WriteProfile(after));
  const auto lines = log.Matching("save failed");
  ASSERT_EQ(lines.size(), 1u);
  // The reason must be the system's own text for the error, not a general failure message.
  EXPECT_NE(lines[0].find("No space left on device"), std::string::npos) << lines[0];
  EXPECT_EQ(ReadAll(mountPoint + "/datas1.22.zdx"), Bytes(before));
}

TEST(SaveGameFiles, AsideNamesCarryTheTimeAndACounter) {
  // Time 0 is the start of the Unix epoch, written in UTC. Counter 0 adds no suffix to the name.
  EXPECT_EQ(SaveGameFiles::AsideName("/d/datas1.22.zdx", 0, 0), "/d/datas1.22.zdx.unreadable-19700101-000000");
  // A counter above 0 is appended, so files set aside within the same second get different names.
  // This time lies 82145 seconds into its UTC day, which is 22:49:05.
  EXPECT_EQ(SaveGameFiles::AsideName("/d/datas1.22.zdx", 1766443745, 2),
            "/d/datas1.22.zdx.unreadable-20251222-224905-2");
}

}  // namespace
