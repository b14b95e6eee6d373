/*
 * Checks whole-file reads and writes, folder creation, moves and path splitting against real
 * temporary folders. Atomic writes are the main concern: whatever step fails, the old content must
 * survive and no temporary file may remain. Failures are injected by replacing single operations
 * in a FileOps copy, while the rest keep their default behaviour. Error results are checked for
 * both the errno code and a message naming the path.
 */
#include "platform/FileSystem.h"

#include <sys/stat.h>
#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/TempFolder.h"

using platform::FileOps;
using testing_support::TempFolder;

namespace {

// Counts direct entries without descending. The iterator skips "." and "..", so a folder holding
// one saved file gives 1 and a leftover temporary file would give 2.
std::size_t CountEntries(const std::string& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

TEST(FileSystem, WriteThenReadRoundTripsBinaryContent) {
  TempFolder dir;
  // The explicit length of 14 keeps the embedded zero byte, where a plain literal would stop after
  // "first".
  std::string data("first\0second\n\xff", 14);
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "a.bin", data).IsOk());
  auto back = platform::ReadFile(dir / "a.bin");
  ASSERT_TRUE(back.IsOk()) << back.Message();
  EXPECT_EQ(back.Value(), data);
  EXPECT_EQ(CountEntries(dir.Path()), 1u) << "no temporary file may be left behind";
}

TEST(FileSystem, WriteReplacesExistingFileAndKeepsItReadable) {
  TempFolder dir;
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "f", "old content that is longer").IsOk());
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "f", "new").IsOk());
  // The new content is shorter than the old, so any tail left over from the old file would show up
  // here.
  EXPECT_EQ(platform::ReadFile(dir / "f").Value(), "new");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "f").c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: owner may write, everyone may
  // read.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(FileSystem, WriteFailingMidwayLeavesOldFileIntact) {
  TempFolder dir;
  const std::string path = dir / "save.dat";
  ASSERT_TRUE(platform::WriteFileAtomic(path, "the old, good content").IsOk());

  // The disk fills up after the first 5 bytes of the new content.
  FileOps ops = platform::DefaultFileOps();
  std::size_t budget = 5;
  // Imitates a disk filling up. A first call offering all 29 bytes writes 5 and reports a short
  // write; the attempt to write the remaining 24 then fails with ENOSPC. The budget is captured by
  // reference so that it carries over between calls.
  ops.write = [&budget](int fd, const char* data, std::size_t size) -> ssize_t {
    if (budget == 0) {
      errno = ENOSPC;
      return -1;
    }
    std::size_t n = std::min(size, budget);
    budget -= n;
    return ::write(fd, data, n);
  };
  auto status = platform::WriteFileAtomic(path, "new content that does not fit", ops);
  ASSERT_FALSE(status.IsOk());
  EXPECT_NE(status.Message().find(path), std::string::npos) << status.Message();
  EXPECT_NE(status.Message().find("No space left on device"), std::string::npos) << status.Message();
  // The errno of the failed write must reach the caller, even though cleaning up the temporary
  // file makes further system calls.
  EXPECT_EQ(status.GetError().code, ENOSPC);

  EXPECT_EQ(platform::ReadFile(path).Value(), "the old, good content");
  EXPECT_EQ(CountEntries(dir.Path()), 1u) << "the partial temporary file must be removed";
}

TEST(FileSystem, FailingFlushOrRenameLeavesOldFileIntact) {
  struct Case {
    const char* name;
    bool failFsync;
    bool failRename;
  };
  // Both steps come after the data has been written, so a complete temporary file exists when the
  // failure strikes and still has to be removed.
  for (const Case& c : {Case{"fsync", true, false}, Case{"rename", false, true}}) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const std::string path = dir / "prefs.ini";
    ASSERT_TRUE(platform::WriteFileAtomic(path, "old").IsOk());
    FileOps ops = platform::DefaultFileOps();
    if (c.failFsync)
      ops.fsync = [](int) {
        errno = EIO;
        return -1;
      };
    if (c.failRename)
      ops.rename = [](const char*, const char*) {
        errno = EACCES;
        return -1;
      };
    EXPECT_FALSE(platform::WriteFileAtomic(path, "new", ops).IsOk());
    EXPECT_EQ(platform::ReadFile(path).Value(), "old");
    EXPECT_EQ(CountEntries(dir.Path()), 1u);
  }
}

TEST(FileSystem, ReadErrorsNameTheFileAndTheReason) {
  TempFolder dir;
  auto missing = platform::ReadFile(dir / "nope.txt");
  ASSERT_FALSE(missing.IsOk());
  EXPECT_EQ(missing.GetError().code, ENOENT);
  EXPECT_EQ(missing.Message(), "cannot read " + (dir / "nope.txt") + ": No such file or directory");

  // Reading a folder has to fail with its own code instead of returning empty content.
  auto folder = platform::ReadFile(dir.Path());
  ASSERT_FALSE(folder.IsOk());
  EXPECT_EQ(folder.GetError().code, EISDIR);
}

TEST(FileSystem, CappedReadRefusesALargerFileNamingIt) {
  TempFolder dir;
  const std::string path = dir / "big.bin";
  ASSERT_TRUE(platform::WriteFileAtomic(path, std::string(1000, 'x')).IsOk());
  // The cap is inclusive: 1000 bytes pass with a cap of 1000 and fail with 999.
  auto exact = platform::ReadFile(path, 1000);
  ASSERT_TRUE(exact.IsOk()) << exact.Message();
  EXPECT_EQ(exact.Value().size(), 1000u);
  auto over = platform::ReadFile(path, 999);
  ASSERT_FALSE(over.IsOk());
  EXPECT_EQ(over.GetError().code, EFBIG);
  EXPECT_EQ(over.Message(), "cannot read " + path + ": larger than the 999 bytes allowed");
  // A file that says it has no size (a device, a pipe) stops at the cap instead of reading on.
  auto endless = platform::ReadFile("/dev/zero", 200 * 1024);
  ASSERT_FALSE(endless.IsOk());
  EXPECT_EQ(endless.GetError().code, EFBIG);
}

// Writing does not create parent folders; a caller that needs them has to call CreateFolder first.
TEST(FileSystem, WriteIntoMissingFolderFailsWithMessage) {
  TempFolder dir;
  auto status = platform::WriteFileAtomic(dir / "no/such/folder/f", "x");
  ASSERT_FALSE(status.IsOk());
  EXPECT_NE(status.Message().find("no/such/folder/f"), std::string::npos);
}

TEST(FileSystem, CreateFolderMakesParentsAndAcceptsExisting) {
  TempFolder dir;
  const std::string deep = dir / "a/b/c";
  ASSERT_TRUE(platform::CreateFolder(deep).IsOk());
  EXPECT_TRUE(platform::IsFolder(deep));
  // A repeated call on an existing folder succeeds, so callers need not check beforehand.
  EXPECT_TRUE(platform::CreateFolder(deep).IsOk());

  ASSERT_TRUE(platform::WriteFileAtomic(dir / "file", "x").IsOk());
  // A regular file stands where a parent folder is needed, so the path cannot be created.
  auto blocked = platform::CreateFolder(dir / "file/sub");
  ASSERT_FALSE(blocked.IsOk());
  EXPECT_NE(blocked.Message().find("file/sub"), std::string::npos) << blocked.Message();
  EXPECT_FALSE(platform::CreateFolder(dir / "file").IsOk()) << "a file is not a folder";
}

TEST(FileSystem, MoveNoReplaceRefusesToOverwrite) {
  TempFolder dir;
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "a", "A").IsOk());
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "b", "B").IsOk());
  EXPECT_FALSE(platform::MoveFileNoReplace(dir / "a", dir / "b").IsOk());
  EXPECT_EQ(platform::ReadFile(dir / "b").Value(), "B");
  // Moving the same source again also shows that the refused move above left it in place.
  ASSERT_TRUE(platform::MoveFileNoReplace(dir / "a", dir / "c").IsOk());
  EXPECT_FALSE(platform::Exists(dir / "a"));
  EXPECT_EQ(platform::ReadFile(dir / "c").Value(), "A");
}

TEST(FileSystem, ParentFolder) {
  EXPECT_EQ(platform::ParentFolder("/a/b/c.txt"), "/a/b");
  // A bare name yields "." and a file in the root yields "/", so the result is never empty in
  // these cases and can be used as a folder path.
  EXPECT_EQ(platform::ParentFolder("c.txt"), ".");
  EXPECT_EQ(platform::ParentFolder("/c.txt"), "/");
  EXPECT_EQ(platform::ParentFolder("rel/c.txt"), "rel");
}

}  // namespace
