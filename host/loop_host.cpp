#include "host/loop_host.h"

#include <algorithm>

namespace kw {

// Trailing slashes are dropped, but a lone "/" stays: "/opt/x//" becomes "/opt/x". profile_ is
// declared last, so the other members exist when it receives this host.
LoopHost::LoopHost(std::string moduleFolder, String moduleBaseName, RegionalSettings regional)
    : folder_(std::move(moduleFolder)), baseName_(std::move(moduleBaseName)), regional_(std::move(regional)),
      timers_([] { return os::monotonicMs(); }), profile_(*this) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
}

LoopHost::~LoopHost() = default;

std::unique_ptr<ITimer> LoopHost::createTimer(std::int32_t intervalMs, std::function<void()> onTick) {
  return timers_.create(intervalMs, std::move(onTick));
}

void LoopHost::processMessages() {
  // Erasing moves the next program into slot i, so i advances only past a program that is still
  // running.
  for (std::size_t i = 0; i < orphans_.size();) {
    if (orphans_[i]->state() == os::Program::State::Running) {
      ++i;
      continue;
    }
    orphans_.erase(orphans_.begin() + static_cast<std::ptrdiff_t>(i));
    processGone();
  }
  // Timers fire even while a started program owns the terminal; only the input below is held back.
  fireDueTimers();
  // A started editor reads the terminal; the program's own input waits.
  // Nested calls are bounded, since each handled key may process messages again.
  if (running_ > 0 || !input_ || inputDepth_ >= 4) return;
  ++inputDepth_;
  // A copy is called, because the handler may replace input_ through setInputHandler while it is
  // still running.
  auto handler = input_;
  handler();
  --inputDepth_;
}

void LoopHost::messageBox(const String& text) { boxes_.push_back(text); }

double LoopHost::now() { return os::localNow(); }

// --- files

void LoopHost::redirect(const String& name, std::string path) {
  redirectFrom_ = os::nativePath(name);
  redirectTo_ = std::move(path);
}

// The match is by prefix: with "x.ini" redirected to "/tmp/a.ini", "x.ini.tmp" becomes
// "/tmp/a.ini.tmp", so a temporary copy lands beside the real target.
std::string LoopHost::real(const String& name) const {
  std::string p = os::nativePath(name);
  if (!redirectFrom_.empty() && p.compare(0, redirectFrom_.size(), redirectFrom_) == 0)
    return redirectTo_ + p.substr(redirectFrom_.size());
  return p;
}

// The path is compared with the result of real(), so under a redirection it must be the target
// path, not the name the control uses.
void LoopHost::setStandIn(const String& path, std::string bytes) {
  standInPath_ = os::nativePath(path);
  standIn_ = std::move(bytes);
}

bool LoopHost::appendFile(const String& path, const std::string& bytes) { return os::append(real(path), bytes); }

std::int64_t LoopHost::fileLength(const String& path) {
  std::string p = real(path);
  std::int64_t n = os::length(p);
  if (n < 0 && !standInPath_.empty() && p == standInPath_) return static_cast<std::int64_t>(standIn_.size());
  return n;
}

std::optional<std::string> LoopHost::readFile(const String& path) {
  std::string p = real(path);
  auto bytes = os::read(p);
  if (!bytes && !standInPath_.empty() && p == standInPath_ && !os::exists(p)) return standIn_;
  return bytes;
}
std::optional<std::string> LoopHost::readFileFrom(const String& path, std::int64_t offset) {
  std::string p = real(path);
  auto bytes = os::readFrom(p, offset);
  if (!bytes && !standInPath_.empty() && p == standInPath_ && !os::exists(p) && offset >= 0)
    return offset < static_cast<std::int64_t>(standIn_.size()) ? standIn_.substr(static_cast<std::size_t>(offset))
                                                               : std::string();
  return bytes;
}
bool LoopHost::writeFile(const String& path, const std::string& bytes) { return os::write(real(path), bytes); }
bool LoopHost::replaceFile(const String& from, const String& to) {
  return os::replace(real(from), real(to));
}
bool LoopHost::removeFile(const String& path) { return os::remove(real(path)); }
bool LoopHost::fileExists(const String& path) {
  std::string p = real(path);
  return os::exists(p) || (!standInPath_.empty() && p == standInPath_);
}

String LoopHost::moduleFolder() { return u16(folder_); }

// --- processes

class LoopHost::Process : public IProcess {
 public:
  Process(LoopHost& host, std::unique_ptr<os::Program> program) : host_(host), program_(std::move(program)) {}
  ~Process() override {
    // Nobody waits any longer: the program keeps the terminal until it
    // ends, and the host reaps it then.
    if (program_) host_.orphans_.push_back(std::move(program_));
  }
  Wait wait(std::int32_t milliseconds) override {
    if (!program_) return Wait::Failed;
    switch (program_->wait(milliseconds)) {
      case os::Program::State::Ended: return ended(Wait::Ended);
      case os::Program::State::Failed: return ended(Wait::Failed);
      case os::Program::State::Running: break;
    }
    return Wait::TimedOut;
  }

 private:
  // program_ is cleared first, so that the destructor does not also hand the program to orphans_
  // and have it counted down twice. A later wait returns Failed.
  Wait ended(Wait w) {
    program_.reset();
    host_.processGone();
    return w;
  }
  LoopHost& host_;
  std::unique_ptr<os::Program> program_;
};

void LoopHost::processGone() {
  if (running_ > 0) --running_;
  if (running_ == 0 && processEnded_) processEnded_();
}

std::unique_ptr<IProcess> LoopHost::startProcess(const CommandLine& command) {
  // The terminal is given up before the program can read it.
  bool first = running_ == 0;
  if (processStarted_ && first) processStarted_();
  auto program = os::start(command.program, command.arguments, startFailure_);
  if (!program) {
    // A failed start returns the terminal at once, since running_ was not raised and processGone
    // will not run for it.
    if (processEnded_ && first) processEnded_();
    return nullptr;
  }
  ++running_;
  return std::make_unique<Process>(*this, std::move(program));
}

}  // namespace kw
