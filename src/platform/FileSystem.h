#pragma once
// Whole-file access for everything the game keeps on disk (profile, preferences, images, log).
// Writes replace a file atomically: a reader, or the next start after a crash or power loss,
// sees either the old content or the new one, never a mix.
#include <sys/types.h>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Result.h"

namespace platform {

// The system calls the atomic writer goes through. Tests replace them to make a write fail
// midway and check that the old file survives.
struct FileOps {
  std::function<ssize_t(int fd, const char* data, std::size_t size)> write;
  std::function<int(int fd)> fsync;
  std::function<int(const char* from, const char* to)> rename;
};
const FileOps& DefaultFileOps();

bool Exists(const std::string& path);
bool IsFolder(const std::string& path);

// Reads a whole file. The error's code is the errno (ENOENT for a missing file).
Result<std::string> ReadFile(const std::string& path);
// The same, refusing a file of more than maxBytes before reading it (code EFBIG), so a huge or
// endless file never fills memory: for files a player may put in the data folder.
Result<std::string> ReadFile(const std::string& path, std::size_t maxBytes);

// Writes a temporary file beside `path`, flushes it to disk, renames it over `path` and
// flushes the folder. On any failure the temporary file is removed and `path` is untouched.
Status WriteFileAtomic(const std::string& path, std::string_view data, const FileOps& ops = DefaultFileOps());

// Creates a folder and any missing parents; succeeds when the folder already exists.
Status CreateFolder(const std::string& path);

// Renames a file; fails rather than replacing when `to` already exists.
Status MoveFileNoReplace(const std::string& from, const std::string& to);

Status RemoveFile(const std::string& path);

// The folder part of a path ("." for a bare file name).
std::string ParentFolder(const std::string& path);

}  // namespace platform
