#include "host/window_timer.h"

#include <map>
#include <mutex>
#include <new>

#include "com/facet.h"
#include "com/module.h"
#include "outside/com_error.h"

namespace kw::win {

namespace {

const wchar_t kClassName[] = L"KW_OCR_TimerWindow";

class WindowTimer;

// The timer window of one thread and the timers that live on it. Only that
// thread touches it: an apartment's controls are created, called and
// destroyed on their own thread.
struct TimerWindow {
  DWORD thread = 0;
  HWND window = nullptr;
  UINT_PTR nextId = 1;
  std::map<UINT_PTR, WindowTimer*> timers;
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
    disarm();
    owner_->timers.erase(id_);
    if (owner_->timers.empty()) releaseWindow(owner_);
  }

  void setEnabled(bool enabled) override {
    if (enabled) {
      // Setting a running timer again starts a full new interval.
      if (!SetTimer(owner_->window, id_, static_cast<UINT>(interval_ > 0 ? interval_ : 1), nullptr))
        raise(rt::OutOfMemory, u"No timer is left");
      enabled_ = true;
      armed_ = true;
    } else {
      // The system's timer goes at its next tick, not now: a pass stops its
      // timer and starts it again at its end, and under Wine each KillTimer
      // is a round trip to the server on the UI thread.
      enabled_ = false;
    }
  }
  bool enabled() const override { return enabled_; }
  void setInterval(std::int32_t milliseconds) override {
    interval_ = milliseconds;
    if (enabled_) setEnabled(true);
  }
  std::int32_t interval() const override { return interval_; }

  void disarm() {
    if (!armed_) return;
    KillTimer(owner_->window, id_);
    armed_ = false;
  }

  void tick() {
    if (!enabled_) {
      // Stopped since it was set: this tick is dropped, and no other comes.
      disarm();
      return;
    }
    if (lifeline_) {
      KeepAlive hold(*lifeline_);
      onTick_();
    } else {
      onTick_();
    }
  }

 private:
  UINT_PTR id_ = 0;
  std::int32_t interval_;
  bool enabled_ = false;
  // The system's timer is set (it may still be so while stopped).
  bool armed_ = false;
  std::function<void()> onTick_;
  IUnknown* lifeline_;
  TimerWindow* owner_;
};

LRESULT CALLBACK timerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    auto* owner = reinterpret_cast<TimerWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!owner) return 0;
    auto it = owner->timers.find(static_cast<UINT_PTR>(wParam));
    if (it != owner->timers.end()) {
      // No exception may cross into the system's message dispatch.
      try {
        // The handler may destroy this timer and the window; nothing of
        // either is used afterwards.
        it->second->tick();
      } catch (...) {
      }
    }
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
