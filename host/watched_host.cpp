#include "host/watched_host.h"

#include <cerrno>
#include <cstring>

#include "posix/posix_files.h"

namespace kw::live {

WatchedHost::WatchedHost(std::string moduleFolder, String moduleBaseName, RegionalSettings regional, String iniName)
    : PosixHost(std::move(moduleFolder), std::move(moduleBaseName), std::move(regional)),
      iniName_(posixPath(iniName)) {}

bool WatchedHost::note(const String& path, bool ok) {
  // errno still holds the failed call's reason: nothing ran since.
  std::string reason = ok ? std::string() : std::strerror(errno);
  if (!ok && errno == 0) reason = "failed";
  std::string p = posixPath(path);
  WriteOutcome& w = p.compare(0, iniName_.size(), iniName_) == 0 ? ini_ : log_;
  w.attempted = true;
  w.ok = ok;
  w.reason = std::move(reason);
  return ok;
}

bool WatchedHost::appendFile(const String& path, const std::string& bytes) {
  errno = 0;
  return note(path, PosixHost::appendFile(path, bytes));
}

bool WatchedHost::writeFile(const String& path, const std::string& bytes) {
  errno = 0;
  return note(path, PosixHost::writeFile(path, bytes));
}

bool WatchedHost::replaceFile(const String& from, const String& to) {
  errno = 0;
  return note(to, PosixHost::replaceFile(from, to));
}

std::unique_ptr<ITimer> WatchedHost::createTimer(std::int32_t intervalMs, std::function<void()> onTick) {
  auto inner = std::move(onTick);
  return PosixHost::createTimer(intervalMs, [this, inner] {
    if (tick_) tick_();
    inner();
    if (ticked_) ticked_();
  });
}

}  // namespace kw::live
