#include "host/window_timer.h"

#include <map>

#include "com/facet.h"
#include "com/module.h"
#include "outside/com_error.h"

namespace kw::win {

namespace {

const wchar_t kClassName[] = L"KW_OCR_TimerWindow";

class WindowTimer;

// The timer window and the timers that live on it.
struct TimerWindow {
  HWND window = nullptr;
  bool classRegistered = false;
  UINT_PTR nextId = 1;
  std::map<UINT_PTR, WindowTimer*> timers;
};
TimerWindow& timerWindow() {
  static TimerWindow state;
  return state;
}

LRESULT CALLBACK timerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

HWND ensureWindow() {
  TimerWindow& t = timerWindow();
  if (t.window) return t.window;
  if (!t.classRegistered) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = timerWindowProc;
    wc.hInstance = moduleInstance();
    wc.lpszClassName = kClassName;
    if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
    t.classRegistered = true;
  }
  t.window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, moduleInstance(), nullptr);
  return t.window;
}

class WindowTimer final : public ITimer {
 public:
  WindowTimer(std::int32_t interval, std::function<void()> onTick, IUnknown* lifeline)
      : interval_(interval), onTick_(std::move(onTick)), lifeline_(lifeline) {
    TimerWindow& t = timerWindow();
    if (!ensureWindow()) raise(rt::OutOfMemory, u"The timer window could not be created");
    id_ = t.nextId++;
    t.timers[id_] = this;
  }
  ~WindowTimer() override {
    setEnabled(false);
    TimerWindow& t = timerWindow();
    t.timers.erase(id_);
    // The window goes with the last timer, so that nothing of ours outlives the objects.
    if (t.timers.empty() && t.window) {
      DestroyWindow(t.window);
      t.window = nullptr;
    }
  }

  void setEnabled(bool enabled) override {
    TimerWindow& t = timerWindow();
    if (enabled) {
      // Setting a running timer again starts a full new interval.
      if (!SetTimer(t.window, id_, static_cast<UINT>(interval_ > 0 ? interval_ : 1), nullptr))
        raise(rt::OutOfMemory, u"No timer is left");
      enabled_ = true;
    } else if (enabled_) {
      KillTimer(t.window, id_);
      enabled_ = false;
    }
  }
  bool enabled() const override { return enabled_; }
  void setInterval(std::int32_t milliseconds) override {
    interval_ = milliseconds;
    if (enabled_) setEnabled(true);
  }
  std::int32_t interval() const override { return interval_; }

  void tick() {
    if (!enabled_) return;  // a tick already due when the timer was stopped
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
  std::function<void()> onTick_;
  IUnknown* lifeline_;
};

LRESULT CALLBACK timerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    TimerWindow& t = timerWindow();
    auto it = t.timers.find(static_cast<UINT_PTR>(wParam));
    if (it != t.timers.end()) {
      try {
        // The handler may destroy this timer; nothing of it is used afterwards.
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
  TimerWindow& t = timerWindow();
  if (t.window) {
    DestroyWindow(t.window);
    t.window = nullptr;
  }
  if (t.classRegistered) {
    UnregisterClassW(kClassName, moduleInstance());
    t.classRegistered = false;
  }
}

}  // namespace kw::win
