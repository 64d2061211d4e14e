#include "system/system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace kw::os {

std::string nativePath(const String& name) {
  std::string path = utf8(name);
  for (auto& c : path)
    if (c == '\\') c = '/';
  return path;
}

namespace {
bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Opens a file on a disk only: a pipe or a device would block or answer
// without end (O_NONBLOCK keeps the open itself from waiting for a peer). A
// file without its owner's write bit is refused for writing as Windows
// refuses a read-only one, even to root.
int openFile(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  struct stat st {};
  int refusal = 0;
  if (::fstat(fd, &st) != 0) refusal = errno;
  else if (!S_ISREG(st.st_mode)) refusal = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  else if ((flags & O_ACCMODE) != O_RDONLY && !(st.st_mode & S_IWUSR)) refusal = EACCES;
  if (refusal) {
    ::close(fd);
    errno = refusal;
    return -1;
  }
  return fd;
}

}  // namespace

bool append(const std::string& path, const std::string& bytes) {
  int fd = openFile(path, O_WRONLY | O_CREAT | O_APPEND);
  if (fd < 0) return false;
  bool ok = writeAll(fd, bytes);
  return ::close(fd) == 0 && ok;
}

std::int64_t length(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

std::optional<std::string> readFrom(const std::string& path, std::int64_t offset) {
  int fd = openFile(path, O_RDONLY);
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

std::optional<std::string> read(const std::string& path) { return readFrom(path, 0); }

bool write(const std::string& path, const std::string& bytes) {
  // Cut only once the file is known to be one that may be written.
  int fd = openFile(path, O_WRONLY | O_CREAT);
  if (fd < 0) return false;
  bool ok = ::ftruncate(fd, 0) == 0 && writeAll(fd, bytes);
  // The data must be on disk before a rename makes it the only copy.
  ok = ok && ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

namespace {
// The file that a name stands for: a symbolic link's target (all links
// followed), else the name itself. Empty for a link that leads nowhere.
std::string replacedFile(const std::string& name) {
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
  char* resolved = ::realpath(name.c_str(), nullptr);
  if (!resolved) return std::string();
  std::string target = resolved;
  std::free(resolved);
  return target;
}

// Gives the new file the owner and mode of the one it replaces. The owner
// only where the process may give it (the group, at least, where it is one
// of ours); chown comes first, since it may clear set-id bits.
bool takeOverOwnerAndMode(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  return ::fchmod(fd, old.st_mode & 07777) == 0;
}

bool takeOverOwnerAndMode(const std::string& path, const struct stat& old) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool ok = takeOverOwnerAndMode(fd, old);
  return ::close(fd) == 0 && ok;
}

// A link into another file system: the new content is copied beside the
// target, flushed, and renamed over it there.
bool copyBesideAndRename(const std::string& from, const std::string& target, const struct stat* old) {
  std::optional<std::string> bytes = read(from);
  if (!bytes) return false;
  std::string temporary = target + ".XXXXXX";
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = (!old || takeOverOwnerAndMode(fd, *old)) && writeAll(fd, *bytes) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && std::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  ::unlink(from.c_str());
  return true;
}
}  // namespace

// The replaced file keeps its place and its attributes: a link stays a link
// and its target gets the new content, and the new file takes over the old
// one's mode and, where it may, its owner. A file without its owner's write
// bit is not replaced (Windows refuses a read-only one), even by root.
bool replace(const std::string& from, const std::string& to) {
  const std::string target = replacedFile(to);
  if (target.empty()) return false;
  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  if (existed && !(old.st_mode & S_IWUSR)) {
    errno = EACCES;
    return false;
  }
  if (existed && !takeOverOwnerAndMode(from, old)) return false;
  if (std::rename(from.c_str(), target.c_str()) == 0) return true;
  if (errno != EXDEV || target == to) return false;
  return copyBesideAndRename(from, target, existed ? &old : nullptr);
}

bool isDevice(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  return S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

bool remove(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool exists(const std::string& path) { return length(path) >= 0; }

}  // namespace kw::os
