#include "sim/virtual_host.h"

#include <algorithm>
#include <cmath>

#include "system/system.h"
#include "outside/text.h"

namespace kw {

struct VirtualHost::TimerState {
  std::int32_t interval;
  bool enabled = false;
  std::int64_t due = 0;
  std::uint64_t order = 0;  // timers due at the same moment fire in creation order
  std::function<void()> onTick;
  VirtualHost* host;
};

class VirtualHost::Timer : public ITimer {
 public:
  explicit Timer(std::shared_ptr<TimerState> s) : s_(std::move(s)) {}
  ~Timer() override {
    s_->enabled = false;
    s_->onTick = nullptr;
  }
  void setEnabled(bool enabled) override {
    if (enabled) s_->due = s_->host->nowMs_ + s_->interval;
    s_->enabled = enabled;
  }
  bool enabled() const override { return s_->enabled; }
  void setInterval(std::int32_t ms) override {
    s_->interval = ms;
    if (s_->enabled) s_->due = s_->host->nowMs_ + ms;
  }
  std::int32_t interval() const override { return s_->interval; }

 private:
  std::shared_ptr<TimerState> s_;
};

VirtualHost::VirtualHost(std::string moduleFolder, String moduleBaseName)
    : folder_(std::move(moduleFolder)), baseName_(std::move(moduleBaseName)),
      epoch_(makeDate(2024, 1, 1, 8, 0, 0)), profile_(*this) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
}

VirtualHost::~VirtualHost() = default;

void VirtualHost::processMessages() {
  ++messageCalls_;
  if (hook_) {
    auto hook = hook_;
    hook();
  }
  // Actions queued while these run wait for the next processing.
  std::deque<std::function<void()>> now;
  now.swap(pending_);
  for (auto& action : now) action();
}

void VirtualHost::messageBox(const String& text) { boxes_.push_back(text); }

std::unique_ptr<ITimer> VirtualHost::createTimer(std::int32_t intervalMs, std::function<void()> onTick) {
  auto s = std::make_shared<TimerState>();
  s->interval = intervalMs;
  s->onTick = std::move(onTick);
  s->host = this;
  s->order = timerSeq_++;
  timers_.push_back(s);
  return std::make_unique<Timer>(s);
}

double VirtualHost::now() { return epoch_ + static_cast<double>(nowMs_) / 86400000.0; }

void VirtualHost::setNow(double oleDate) {
  epoch_ = oleDate;
  nowMs_ = 0;
  for (auto& t : timers_)
    if (t->enabled) t->due = t->interval;
}

void VirtualHost::advance(std::int64_t milliseconds) {
  const std::int64_t target = nowMs_ + milliseconds;
  for (;;) {
    std::shared_ptr<TimerState> next;
    for (auto& t : timers_) {
      if (!t->enabled || !t->onTick || t->due > target) continue;
      if (!next || t->due < next->due || (t->due == next->due && t->order < next->order)) next = t;
    }
    if (!next) break;
    nowMs_ = std::max(nowMs_, next->due);
    // A periodic timer is due again one interval later unless the handler restarts it.
    next->due += std::max<std::int32_t>(next->interval, 1);
    auto tick = next->onTick;
    tick();
  }
  nowMs_ = target;
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const auto& t) { return !t->onTick; }),
                timers_.end());
}

std::string VirtualHost::realPath(const String& name) const { return os::nativePath(name); }

bool VirtualHost::fileFails(FileOp op, const std::string& path) {
  if (fileObserver_) fileObserver_(op, path);
  auto it = fileFailures_.find(op);
  if (it == fileFailures_.end()) return false;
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
  Wait wait(std::int32_t) override { return waits_-- > 0 ? Wait::TimedOut : Wait::Ended; }

 private:
  int waits_;
};
}  // namespace

std::unique_ptr<IProcess> VirtualHost::startProcess(const CommandLine& command) {
  if (started_.size() == kStartedKept) started_.pop_front();
  started_.push_back(command);
  ++startedCount_;
  if (processStartFails_) return nullptr;
  return std::make_unique<VirtualProcess>(processWaits_);
}

String VirtualHost::moduleFolder() { return u16(folder_); }

}  // namespace kw
