/*
 * Serves a control from a clock made of epoch_ plus nowMs_, which moves only through advance and
 * setNow. Timers fire inside advance, while queued actions run inside processMessages. File calls
 * turn the name into a real path, then ask fileFails, which informs the observer and applies a
 * planned failure, and only then reach the disk; fileExists goes there directly.
 */
#include "sim/virtual_host.h"

#include <algorithm>
#include <cmath>

#include "system/system.h"
#include "outside/text.h"

namespace kw {

VirtualHost::VirtualHost(std::string moduleFolder, String moduleBaseName)
    : folder_(std::move(moduleFolder)), baseName_(std::move(moduleBaseName)),
      epoch_(makeDate(2024, 1, 1, 8, 0, 0)), timers_([this] { return nowMs_; }), profile_(*this) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
}

VirtualHost::~VirtualHost() = default;

void VirtualHost::processMessages() {
  ++messageCalls_;
  if (hook_) {
    // A copy is called, so the hook may replace or clear itself while it runs. Actions it queues
    // still run in this processing, because pending_ is looked at afterwards.
    auto hook = hook_;
    hook();
  }
  // An empty deque allocates already; most processings have nothing queued.
  if (pending_.empty()) return;
  // Actions queued while these run wait for the next processing.
  std::deque<std::function<void()>> now;
  now.swap(pending_);
  for (auto& action : now) action();
}

void VirtualHost::messageBox(const String& text) { boxes_.push_back(text); }

std::unique_ptr<ITimer> VirtualHost::createTimer(std::int32_t intervalMs, std::function<void()> onTick) {
  return timers_.create(intervalMs, std::move(onTick));
}

double VirtualHost::now() { return epoch_ + static_cast<double>(nowMs_) / 86400000.0; }

void VirtualHost::setNow(double oleDate) {
  // The date becomes the new epoch and the milliseconds start again at 0, so due times counted on
  // the old clock no longer fit.
  epoch_ = oleDate;
  nowMs_ = 0;
  timers_.restart();
}

void VirtualHost::advance(std::int64_t milliseconds) {
  const std::int64_t target = nowMs_ + milliseconds;
  // The clock stops at each due time on the way, so that a handler sees the time of its tick.
  for (std::optional<std::int64_t> due = timers_.nextDue(); due && *due <= target; due = timers_.nextDue()) {
    // Keeps the clock from stepping back for an overdue timer: at 500 with a due time of 300 it
    // stays at 500.
    nowMs_ = std::max(nowMs_, *due);
    timers_.fireDue();
  }
  nowMs_ = target;
}

std::string VirtualHost::realPath(const String& name) const { return os::nativePath(name); }

bool VirtualHost::fileFails(FileOp op, const std::string& path) {
  if (fileObserver_) fileObserver_(op, path);
  auto it = fileFailures_.find(op);
  if (it == fileFailures_.end()) return false;
  // Only positive counts run down: 2 fails two calls and is then erased, while -1 stays until
  // healFile or a new failFile.
  if (it->second > 0 && --it->second == 0) fileFailures_.erase(it);
  return true;
}

bool VirtualHost::appendFile(const String& path, const std::string& bytes) {
  auto p = realPath(path);
  return !fileFails(FileOp::Append, p) && os::append(p, bytes);
}

std::int64_t VirtualHost::fileLength(const String& path) {
  auto p = realPath(path);
  return fileFails(FileOp::Length, p) ? -1 : os::length(p);
}

std::optional<std::string> VirtualHost::readFile(const String& path) {
  auto p = realPath(path);
  if (fileFails(FileOp::Read, p)) return std::nullopt;
  return os::read(p);
}

std::optional<std::string> VirtualHost::readFileFrom(const String& path, std::int64_t offset) {
  auto p = realPath(path);
  if (fileFails(FileOp::Read, p)) return std::nullopt;
  return os::readFrom(p, offset);
}

bool VirtualHost::writeFile(const String& path, const std::string& bytes) {
  auto p = realPath(path);
  return !fileFails(FileOp::Write, p) && os::write(p, bytes);
}

bool VirtualHost::replaceFile(const String& from, const String& to) {
  auto f = realPath(from), t = realPath(to);
  // The observer is given the target's path, not the source's.
  return !fileFails(FileOp::Replace, t) && os::replace(f, t);
}

bool VirtualHost::removeFile(const String& path) {
  auto p = realPath(path);
  return !fileFails(FileOp::Remove, p) && os::remove(p);
}

bool VirtualHost::fileExists(const String& path) { return os::exists(realPath(path)); }

std::string VirtualHost::toCodePage(const String& text) { return toWindows1252(text); }
String VirtualHost::fromCodePage(const std::string& bytes) { return fromWindows1252(bytes); }

namespace {
class VirtualProcess : public IProcess {
 public:
  explicit VirtualProcess(int waits) : waits_(waits) {}
  // With waits_ at 2, two calls time out and the third reports the end; the requested time is
  // ignored, so nothing really waits.
  Wait wait(std::int32_t) override { return waits_-- > 0 ? Wait::TimedOut : Wait::Ended; }

 private:
  int waits_;
};
}  // namespace

std::unique_ptr<IProcess> VirtualHost::startProcess(const CommandLine& command) {
  // Dropping the oldest first keeps the list within kStartedKept, while startedCount_ goes on
  // counting.
  if (started_.size() == kStartedKept) started_.pop_front();
  started_.push_back(command);
  ++startedCount_;
  // The command is already recorded, so a start made to fail still shows in startedCommands and
  // startedCount.
  if (processStartFails_) return nullptr;
  return std::make_unique<VirtualProcess>(processWaits_);
}

String VirtualHost::moduleFolder() { return u16(folder_); }

}  // namespace kw
