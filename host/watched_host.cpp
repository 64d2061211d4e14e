/*
 * Wraps the loop host so that file writes leave their outcome behind, timer ticks are reported to
 * observers, and the starting of programs can be held back.
 */
#include "host/watched_host.h"

#include "system/system.h"

namespace kw::live {

WatchedHost::WatchedHost(std::string moduleFolder, String moduleBaseName, RegionalSettings regional, String iniName)
    : LoopHost(std::move(moduleFolder), std::move(moduleBaseName), std::move(regional)),
      iniName_(os::nativePath(iniName)) {}

bool WatchedHost::note(const String& path, bool ok) {
  // The system still holds the failed call's reason: nothing ran since.
  std::string reason = ok ? std::string() : os::lastError();
  if (!ok && reason.empty()) reason = "failed";
  std::string p = os::nativePath(path);
  // A path counts as the INI's when it begins with iniName_, so a longer name built on it does
  // too; other paths set the log's outcome.
  WriteOutcome& w = p.compare(0, iniName_.size(), iniName_) == 0 ? ini_ : log_;
  w.attempted = true;
  w.ok = ok;
  w.reason = std::move(reason);
  return ok;
}

bool WatchedHost::appendFile(const String& path, const std::string& bytes) {
  os::clearError();
  return note(path, LoopHost::appendFile(path, bytes));
}

bool WatchedHost::writeFile(const String& path, const std::string& bytes) {
  os::clearError();
  return note(path, LoopHost::writeFile(path, bytes));
}

bool WatchedHost::replaceFile(const String& from, const String& to) {
  os::clearError();
  return note(to, LoopHost::replaceFile(from, to));
}

std::unique_ptr<ITimer> WatchedHost::createTimer(std::int32_t intervalMs, std::function<void()> onTick) {
  auto inner = std::move(onTick);
  // The observers are looked up at each tick, so ones set later also reach existing timers. The
  // lambda holds this, so the host must outlive its timers.
  return LoopHost::createTimer(intervalMs, [this, inner] {
    if (tick_) tick_();
    inner();
    if (ticked_) ticked_();
  });
}

std::unique_ptr<IProcess> WatchedHost::startProcess(const CommandLine& command) {
  if (held_) return nullptr;
  return LoopHost::startProcess(command);
}

}  // namespace kw::live
