/*
 * Reads, writes, appends, renames and removes whole files through POSIX calls, reporting failure
 * by return value instead of exceptions. Paths are UTF-8 strings, which posixPath makes from
 * UTF-16 names. Replacing a file's content without a half-written state takes two calls:
 * posixWrite to another name, then posixReplace onto the target.
 */
#include "posix/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace kw {

// Only the separators change; a drive letter, if present, stays in the path.
std::string posixPath(const String& name) {
  std::string path = utf8(name);
  for (auto& c : path)
    if (c == '\\') c = '/';
  return path;
}

namespace {
bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part of the bytes, so each round continues after those already done.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}
}  // namespace

// With O_APPEND the system places each write at the current end of the file, even if another
// process has extended it.
bool posixAppend(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = writeAll(fd, bytes);
  // The close comes first in the condition so that it also runs after a failed write.
  return ::close(fd) == 0 && ok;
}

// An empty file gives 0, so -1 is left for a path that cannot be queried or is not a regular file.
std::int64_t posixLength(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

// An offset at or past the end gives an empty string, not a failure. After a read error the part
// already read is dropped.
std::optional<std::string> posixReadFrom(const std::string& path, std::int64_t offset) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (offset < 0 || ::fstat(fd, &st) != 0 || ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
    ::close(fd);
    return std::nullopt;
  }
  std::string out;
  // Room for a line more than the file holds: a caller that puts a line in
  // front of what it read needs no second buffer.
  if (S_ISREG(st.st_mode) && st.st_size > offset) out.reserve(static_cast<std::size_t>(st.st_size - offset) + 256);
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

std::optional<std::string> posixRead(const std::string& path) { return posixReadFrom(path, 0); }

// Existing content is gone once the file is opened, so a later failure leaves it incomplete.
bool posixWrite(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = writeAll(fd, bytes);
  // The data must be on disk before a rename makes it the only copy.
  ok = ::fsync(fd) == 0 && ok;
  return ::close(fd) == 0 && ok;
}

// The target is replaced in one step, but both names must lie on the same file system.
bool posixReplace(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

bool posixRemove(const std::string& path) { return ::unlink(path.c_str()) == 0; }

// True for regular files only; a directory counts as absent.
bool posixExists(const std::string& path) { return posixLength(path) >= 0; }

}  // namespace kw
