#include "host/window_timer.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "com/facet.h"
#include "com/module.h"
#include "outside/com_error.h"

namespace kw::win {

namespace {

const wchar_t kClassName[] = L"KW_OCR_TimerWindow";

using Clock = std::chrono::steady_clock;
// How late a timer may run so that it shares a tick with those due just
// before it: about one tick of the system's timer, which a window timer of
// its own would be late by as well. None runs before its time.
constexpr auto kShare = std::chrono::milliseconds(16);
// The one system timer of a thread's window.
constexpr UINT_PTR kSystemTimer = 1;

class WindowTimer;

// The timer window of one thread and the timers that live on it. Only that
// thread touches it: an apartment's controls are created, called and
// destroyed on their own thread. Its timers share one system timer, set
// for the earliest of them: under Wine each tick fetched and each SetTimer
// is a round trip to the server, and 16 controls would make 16 of each a
// second.
struct TimerWindow {
  DWORD thread = 0;
  HWND window = nullptr;
  UINT_PTR nextId = 1;
  std::map<UINT_PTR, WindowTimer*> timers;
  // Timers whose handler is running, so that a message loop inside one
  // does not run it again.
  std::set<UINT_PTR> running;
  bool armed = false;
  // What the system timer was set for: when it fires, that time has come.
  Clock::time_point armedFor{};
  int dispatching = 0;
};

// The window of each thread that has timers, found by its thread.
std::mutex tableLock;
bool classRegistered = false;
// Never destroyed: a leaked control's timer may outlive every static.
std::map<DWORD, TimerWindow*>& windows() {
  static auto* table = new std::map<DWORD, TimerWindow*>();
  return *table;
}

LRESULT CALLBACK timerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

bool registerClass() {
  if (classRegistered) return true;
  WNDCLASSW wc{};
  wc.lpfnWndProc = timerWindowProc;
  wc.hInstance = moduleInstance();
  wc.lpszClassName = kClassName;
  if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  classRegistered = true;
  return true;
}

// The calling thread's window, made with its first timer. An entry whose
// window is gone is that of an ended thread whose id this one now has: it
// is left to its timers.
TimerWindow& ensureWindow() {
  DWORD thread = GetCurrentThreadId();
  {
    std::lock_guard hold(tableLock);
    auto found = windows().find(thread);
    if (found != windows().end()) {
      if (IsWindow(found->second->window)) return *found->second;
      windows().erase(found);
    }
    if (!registerClass()) raise(rt::OutOfMemory, u"The timer window could not be created");
  }
  auto owner = std::make_unique<TimerWindow>();
  owner->thread = thread;
  // Created outside the lock: creation sends messages to our own procedure.
  owner->window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, moduleInstance(), nullptr);
  if (!owner->window) raise(rt::OutOfMemory, u"The timer window could not be created");
  SetWindowLongPtrW(owner->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner.get()));
  try {
    std::lock_guard hold(tableLock);
    windows()[thread] = owner.get();
  } catch (...) {
    DestroyWindow(owner->window);
    throw;
  }
  return *owner.release();
}

// The window goes with its thread's last timer, so that nothing of ours
// outlives the objects.
void releaseWindow(TimerWindow* owner) {
  {
    std::lock_guard hold(tableLock);
    auto found = windows().find(owner->thread);
    if (found != windows().end() && found->second == owner) windows().erase(found);
  }
  if (owner->window) DestroyWindow(owner->window);
  delete owner;
}

void rearm(TimerWindow& owner, bool afterTick);

class WindowTimer final : public ITimer {
 public:
  WindowTimer(std::int32_t interval, std::function<void()> onTick, IUnknown* lifeline)
      : interval_(interval), onTick_(std::move(onTick)), lifeline_(lifeline), owner_(&ensureWindow()) {
    id_ = owner_->nextId++;
    try {
      owner_->timers[id_] = this;
    } catch (...) {
      if (owner_->timers.empty()) releaseWindow(owner_);
      throw;
    }
  }
  ~WindowTimer() override {
    owner_->timers.erase(id_);
    // Within a tick the window is still in use; the tick lets it go.
    if (owner_->timers.empty() && owner_->dispatching == 0) releaseWindow(owner_);
  }

  void setEnabled(bool enabled) override {
    if (enabled) {
      // Setting a running timer again starts a full new interval.
      due_ = Clock::now() + period();
      enabled_ = true;
      // Within a tick the window sets the system timer once at its end.
      if (owner_->dispatching == 0) rearm(*owner_, false);
    } else {
      // The system's timer is left to its next tick, which finds nothing
      // due: a pass stops its timer and starts it again at its end.
      enabled_ = false;
    }
  }
  bool enabled() const override { return enabled_; }
  void setInterval(std::int32_t milliseconds) override {
    interval_ = milliseconds;
    if (enabled_) setEnabled(true);
  }
  std::int32_t interval() const override { return interval_; }

  Clock::time_point due() const { return due_; }
  UINT_PTR id() const { return id_; }

  void tick(Clock::time_point now) {
    // As a window timer, it comes again an interval later unless the
    // handler starts or stops it.
    due_ = now + period();
    if (lifeline_) {
      KeepAlive hold(*lifeline_);
      onTick_();
    } else {
      onTick_();
    }
  }

 private:
  Clock::duration period() const { return std::chrono::milliseconds(interval_ > 0 ? interval_ : 1); }

  UINT_PTR id_ = 0;
  std::int32_t interval_;
  bool enabled_ = false;
  Clock::time_point due_{};
  std::function<void()> onTick_;
  IUnknown* lifeline_;
  TimerWindow* owner_;
};

// Sets the system timer for the earliest timer and those due within kShare
// after it, at the latest of them. Outside a tick an earlier setting is
// kept: its tick sets the timer again.
void rearm(TimerWindow& owner, bool afterTick) {
  std::optional<Clock::time_point> earliest;
  for (const auto& [id, timer] : owner.timers)
    if (timer->enabled() && (!earliest || timer->due() < *earliest)) earliest = timer->due();
  if (!earliest) {
    if (afterTick && owner.armed) {
      KillTimer(owner.window, kSystemTimer);
      owner.armed = false;
    }
    return;
  }
  Clock::time_point target = *earliest;
  for (const auto& [id, timer] : owner.timers)
    if (timer->enabled() && timer->due() <= *earliest + kShare && timer->due() > target) target = timer->due();
  if (!afterTick && owner.armed && owner.armedFor <= target) return;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(target - Clock::now()).count();
  if (!SetTimer(owner.window, kSystemTimer, static_cast<UINT>(std::max<long long>(wait, 1)), nullptr))
    raise(rt::OutOfMemory, u"No timer is left");
  owner.armed = true;
  owner.armedFor = target;
}

// Runs every timer that is due, earliest first. A handler may run a message
// loop that comes here again, and may destroy timers, the last one too.
void dispatch(TimerWindow& owner) {
  const Clock::time_point now = Clock::now();
  const Clock::time_point limit = owner.armed ? std::max(owner.armedFor, now) : now;
  std::vector<std::pair<Clock::time_point, UINT_PTR>> due;
  for (const auto& [id, timer] : owner.timers)
    if (timer->enabled() && timer->due() <= limit && !owner.running.count(id)) due.emplace_back(timer->due(), id);
  std::sort(due.begin(), due.end());
  ++owner.dispatching;
  for (const auto& [when, id] : due) {
    auto found = owner.timers.find(id);
    if (found == owner.timers.end()) continue;
    WindowTimer* timer = found->second;
    if (!timer->enabled() || timer->due() > limit || owner.running.count(id)) continue;
    owner.running.insert(id);
    // No exception may cross into the system's message dispatch.
    try {
      timer->tick(Clock::now());
    } catch (...) {
    }
    owner.running.erase(id);
  }
  --owner.dispatching;
  if (owner.timers.empty()) {
    if (owner.dispatching == 0) releaseWindow(&owner);
    return;
  }
  try {
    rearm(owner, true);
  } catch (...) {
  }
}

LRESULT CALLBACK timerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    auto* owner = reinterpret_cast<TimerWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (owner && wParam == kSystemTimer) dispatch(*owner);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

std::unique_ptr<ITimer> createWindowTimer(std::int32_t intervalMs, std::function<void()> onTick, IUnknown* lifeline) {
  return std::make_unique<WindowTimer>(intervalMs, std::move(onTick), lifeline);
}

void releaseTimerWindowClass() {
  // Only once no object is left: no timer, so no window of any thread.
  std::lock_guard hold(tableLock);
  if (classRegistered) {
    UnregisterClassW(kClassName, moduleInstance());
    classRegistered = false;
  }
}

}  // namespace kw::win
