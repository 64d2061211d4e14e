/*
 * Gives the program its Windows surroundings: messages, timers, message boxes, files, processes
 * and the module's own name. Files, clock and programs are passed on to the system layer, with
 * paths converted to native form first. Timers are wrapped so that holdTimers() can silence them
 * together and later restore the state each one was asked to have. For this the host keeps a list
 * of bare pointers, which the timers enter and leave themselves.
 */
#include "host/win32_host.h"

#include <algorithm>

#include "com/module.h"
#include "com/strings.h"
#include "host/window_timer.h"
#include "system/system.h"

namespace kw::win {

void Win32Host::processMessages() {
  MSG msg;
  // Empties the queue without waiting and returns once nothing is left.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The host's own loop must still see it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      // Going on would fetch the reposted quit message again, without end.
      return;
    }
    // The container's loop is not running meanwhile: its keyboard
    // pre-processing gets its turn here.
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST && keyboardFilter_) {
      // Works on a copy, so the function stays alive even if the call replaces keyboardFilter_. A
      // true result means the key is used up and is not dispatched.
      auto filter = keyboardFilter_;
      if (filter(msg)) continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Keeps the wish of the caller apart from the real state. A timer enabled before a hold stops
// during it, still reports enabled() as true, and runs again afterwards.
class Win32Host::HeldTimer final : public ITimer {
 public:
  HeldTimer(Win32Host& host, std::int32_t intervalMs, std::function<void()> onTick) : host_(host) {
    // A tick already queued when the hold began is dropped.
    timer_ = createWindowTimer(
        intervalMs,
        [this, onTick = std::move(onTick)] {
          if (!host_.timersHeld_) onTick();
        },
        host.lifeline_);
    host_.timers_.push_back(this);
  }
  HeldTimer(const HeldTimer&) = delete;
  HeldTimer& operator=(const HeldTimer&) = delete;
  // holdTimers() walks the list, so a destroyed timer must not stay in it. The host has to outlive
  // its timers.
  ~HeldTimer() override { std::erase(host_.timers_, this); }

  void setEnabled(bool enabled) override {
    // During a hold the wish is only remembered; apply() puts it into effect on release.
    wanted_ = enabled;
    apply();
  }
  bool enabled() const override { return wanted_; }
  void setInterval(std::int32_t milliseconds) override { timer_->setInterval(milliseconds); }
  std::int32_t interval() const override { return timer_->interval(); }
  void apply() { timer_->setEnabled(wanted_ && !host_.timersHeld_); }

 private:
  Win32Host& host_;
  std::unique_ptr<ITimer> timer_;
  bool wanted_ = false;
};

void Win32Host::holdTimers(bool held) {
  // Holds do not nest: after two calls with true, a single false releases the timers.
  if (held == timersHeld_) return;
  // Set before the loop, because apply() reads it.
  timersHeld_ = held;
  for (HeldTimer* timer : timers_) timer->apply();
}

void Win32Host::messageBox(const String& text) {
  // With no caption given, Windows shows its default error title.
  MessageBoxA(owner_, toAnsi(text).c_str(), nullptr, MB_OK);
}

std::unique_ptr<ITimer> Win32Host::createTimer(std::int32_t intervalMs, std::function<void()> onTick) {
  return std::make_unique<HeldTimer>(*this, intervalMs, std::move(onTick));
}

// The clock, the regional settings and the files are the system layer's,
// which kw_ocr.exe uses too.
double Win32Host::now() { return os::localNow(); }

RegionalSettings Win32Host::regional() { return os::regional(); }

bool Win32Host::appendFile(const String& path, const std::string& bytes) {
  return os::append(os::nativePath(path), bytes);
}

std::int64_t Win32Host::fileLength(const String& path) { return os::length(os::nativePath(path)); }

std::optional<std::string> Win32Host::readFile(const String& path) { return os::read(os::nativePath(path)); }

std::optional<std::string> Win32Host::readFileFrom(const String& path, std::int64_t offset) {
  return os::readFrom(os::nativePath(path), offset);
}

bool Win32Host::writeFile(const String& path, const std::string& bytes) {
  return os::write(os::nativePath(path), bytes);
}

bool Win32Host::replaceFile(const String& from, const String& to) {
  return os::replace(os::nativePath(from), os::nativePath(to));
}

bool Win32Host::removeFile(const String& path) { return os::remove(os::nativePath(path)); }

bool Win32Host::fileExists(const String& path) { return os::exists(os::nativePath(path)); }

std::string Win32Host::toCodePage(const String& text) { return toAnsi(text); }
String Win32Host::fromCodePage(const std::string& bytes) { return fromAnsi(bytes); }

namespace {

class Win32Process final : public IProcess {
 public:
  explicit Win32Process(std::unique_ptr<os::Program> program) : program_(std::move(program)) {}
  Wait wait(std::int32_t milliseconds) override {
    switch (program_->wait(milliseconds)) {
      case os::Program::State::Ended: return Wait::Ended;
      case os::Program::State::Running: return Wait::TimedOut;
      // Leaves the switch for the common failure result below.
      case os::Program::State::Failed: break;
    }
    return Wait::Failed;
  }

 private:
  std::unique_ptr<os::Program> program_;
};

}  // namespace

std::unique_ptr<IProcess> Win32Host::startProcess(const CommandLine& command) {
  std::string failure;
  auto program = os::start(command.program, command.arguments, failure);
  // The reason in failure is not passed on; the caller learns of it only by the null pointer.
  if (!program) return nullptr;
  return std::make_unique<Win32Process>(std::move(program));
}

String Win32Host::textEditor() { return os::textEditor(); }

namespace {

// The DLL's file name, through the wide call: a folder name outside the
// ANSI code page would come back from the ANSI one with its letters lost.
String moduleFileName() { return fromWide(modulePath()); }

}  // namespace

String Win32Host::moduleFolder() {
  String name = moduleFileName();
  std::size_t slash = name.find_last_of(u"\\/");
  // The folder comes without its final separator: C:\app\host.dll gives C:\app.
  return slash == String::npos ? String() : name.substr(0, slash);
}

String Win32Host::moduleBaseName() {
  String name = moduleFileName();
  std::size_t slash = name.find_last_of(u"\\/");
  // The folder is cut off before the dot is sought, so a dot in a folder name is not taken for the
  // extension. C:\v1.2\host.dll gives host, and a.b.dll gives a.b.
  if (slash != String::npos) name.erase(0, slash + 1);
  std::size_t dot = name.find_last_of(u'.');
  if (dot != String::npos) name.erase(dot);
  return name;
}

}  // namespace kw::win
