/*
 * Reads and replaces whole files through POSIX calls and reports failures as an Error holding the
 * errno. A write goes to a temporary file in the target's folder, is flushed, and is then renamed
 * over the target, so the order of those steps is what protects the old content. Descriptors are
 * held by a scope guard, which gives them up wherever the code closes them itself.
 */
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include <fmt/core.h>

#if PATROLI_PLATFORM_WEB
#include "platform/web/Page.h"
#endif

namespace platform {
namespace {

Error SystemError(std::string_view what, const std::string& path, int code) {
  return Error{fmt::format("cannot {} {}: {}", what, path, std::strerror(code)), code};
}

// Closes a descriptor when the scope ends, unless released.
class FdGuard {
 public:
  explicit FdGuard(int fd) : m_fd(fd) {}
  ~FdGuard() {
    if (m_fd >= 0) ::close(m_fd);
  }
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  int Get() const { return m_fd; }
  // Hands the descriptor to the caller and leaves -1 behind, so the destructor will not close it a
  // second time.
  int Release() {
    int fd = m_fd;
    m_fd = -1;
    return fd;
  }

 private:
  int m_fd;
};

}  // namespace

const FileOps& DefaultFileOps() {
  static const FileOps ops{
      [](int fd, const char* data, std::size_t size) { return ::write(fd, data, size); },
      [](int fd) { return ::fsync(fd); },
      [](const char* from, const char* to) { return std::rename(from, to); },
  };
  return ops;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "save/a.json" gives "save", and "/a.json" gives "/" rather than an empty string.
std::string ParentFolder(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

Result<std::string> ReadFile(const std::string& path) {
  return ReadFile(path, std::numeric_limits<std::size_t>::max());
}

Result<std::string> ReadFile(const std::string& path, std::size_t maxBytes) {
  FdGuard fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0) return SystemError("read", path, errno);
  struct stat st {};
  // Opening a folder read-only succeeds, so it is caught here.
  if (::fstat(fd.Get(), &st) == 0 && S_ISDIR(st.st_mode)) return SystemError("read", path, EISDIR);
  auto tooLarge = [&] {
    return Error{fmt::format("cannot read {}: larger than the {} bytes allowed", path, maxBytes), EFBIG};
  };
  // This refuses a regular file early by its stated size. If fstat failed, st is still zeroed and
  // the cap is enforced by the loop alone.
  if (st.st_size > 0 && static_cast<std::uintmax_t>(st.st_size) > maxBytes) return tooLarge();

  std::string data;
  if (st.st_size > 0) data.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[64 * 1024];
  // data never grows past maxBytes, so the subtraction in the check below cannot wrap. With a cap
  // of 100 and 90 bytes held, a read of 10 is accepted and one of 11 is refused.
  for (;;) {
    ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return SystemError("read", path, errno);
    }
    if (n == 0) break;
    // A file that grows while read, or one with no size (a pipe, a device), stops at the cap too.
    if (static_cast<std::size_t>(n) > maxBytes - data.size()) return tooLarge();
    data.append(buffer, static_cast<std::size_t>(n));
  }
  return data;
}

Status WriteFileAtomic(const std::string& path, std::string_view data, const FileOps& ops) {
  // The temporary file sits beside the target because rename cannot cross file systems. mkstemp
  // overwrites the X's in place, so temp then holds the real name.
  std::string temp = path + ".tmp-XXXXXX";
  FdGuard fd(::mkstemp(temp.data()));
  if (fd.Get() < 0) return SystemError("write", path, errno);

  // The code is passed by value, so the close and unlink here cannot change the errno being
  // reported.
  auto fail = [&](int code) -> Status {
    if (fd.Get() >= 0) ::close(fd.Release());
    ::unlink(temp.c_str());
    return SystemError("write", path, code);
  };

  // mkstemp makes the file private; the game's files are ordinary user files.
  if (::fchmod(fd.Get(), 0644) != 0) return fail(errno);

  std::size_t written = 0;
  // A write may take only part of the data, so each round continues from what has been written so
  // far.
  while (written < data.size()) {
    ssize_t n = ops.write(fd.Get(), data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    // Without this, a write that keeps accepting nothing would loop forever.
    if (n == 0) return fail(EIO);
    written += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename; otherwise a power loss could leave the new
  // name on incomplete content.
  if (ops.fsync(fd.Get()) != 0) return fail(errno);
  // Released before closing, so neither the guard nor fail closes the same number again, which by
  // then could belong to another file.
  if (::close(fd.Release()) != 0) return fail(errno);
  if (ops.rename(temp.c_str(), path.c_str()) != 0) return fail(errno);

  // Make the rename itself durable. Some file systems cannot sync a folder; the new content is
  // already in place then, so that is not a failure of the write.
  FdGuard folder(::open(ParentFolder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() >= 0) ::fsync(folder.Get());
#if PATROLI_PLATFORM_WEB
  web::PersistDataFolder();  // a tab closed right after a save keeps it
#endif
  return Status::Ok();
}

Status CreateFolder(const std::string& path) {
  if (path.empty()) return Error{"cannot create folder: empty path", EINVAL};
  std::size_t pos = 0;
  // Creates one prefix per round, parents first: "/a/b" makes "/a", then "/a/b". The search starts
  // after the first character, so a leading slash never yields an empty part.
  for (;;) {
    pos = path.find('/', pos + 1);
    std::string part = path.substr(0, pos);
    if (!part.empty() && ::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
      return SystemError("create folder", part, errno);
    }
    if (pos == std::string::npos) break;
  }
  // EEXIST is also what mkdir gives when a plain file has that name, so the result is checked.
  if (!IsFolder(path)) return SystemError("create folder", path, ENOTDIR);
  return Status::Ok();
}

Status MoveFileNoReplace(const std::string& from, const std::string& to) {
  if (Exists(to)) return SystemError("move " + from + " to", to, EEXIST);
  if (std::rename(from.c_str(), to.c_str()) != 0) return SystemError("move " + from + " to", to, errno);
  return Status::Ok();
}

Status RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return SystemError("remove", path, errno);
  return Status::Ok();
}

}  // namespace platform
