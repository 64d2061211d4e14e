// The live view's terminal on the classic console API: a screen buffer of
// its own written cell by cell (Wine's console does not render VT output),
// key events translated to the bytes a VT terminal sends, and the console's
// control events as the stop request.
#include <windows.h>

#include <csignal>
#include <vector>

#include "system/terminal.h"
#include "system/windows/console_cells.h"

namespace kw::term {

namespace {

volatile LONG gStop = 0;
volatile LONG gRedraw = 0;
HANDLE gStopEvent = nullptr;

BOOL WINAPI onControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      InterlockedExchange(&gStop, SIGINT);
      if (gStopEvent) SetEvent(gStopEvent);
      // Windows ends the process when this returns from a close: the loop
      // gets the few seconds it allows to terminate the control and exit.
      if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(4500);
      return TRUE;
    default: return FALSE;
  }
}

class ConsoleTerminal final : public Terminal {
 public:
  ConsoleTerminal() {
    in_ = GetStdHandle(STD_INPUT_HANDLE);
    out_ = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD outMode = 0;
    if (!GetConsoleMode(in_, &savedInputMode_) || !GetConsoleMode(out_, &outMode)) return;
    active_ = true;
    enter();
  }
  ~ConsoleTerminal() override {
    if (active_ && !suspended_) leave();
  }
  ConsoleTerminal(const ConsoleTerminal&) = delete;
  ConsoleTerminal& operator=(const ConsoleTerminal&) = delete;

  bool active() const override { return active_; }
  void suspend() override {
    if (!active_ || suspended_) return;
    leave();
    suspended_ = true;
  }
  void resume() override {
    if (!active_ || !suspended_) return;
    suspended_ = false;
    enter();
  }
  bool suspended() const override { return suspended_; }
  // Windows has no job control to stop the program with.
  void stopProcess() override {}

  void draw(const std::string& text) override {
    if (!active_ || suspended_) return;
    followSize();
    std::vector<std::vector<Cell>> screen;
    std::size_t at = 0;
    while (at < text.size() && static_cast<int>(screen.size()) < height_) {
      std::size_t nl = text.find('\n', at);
      if (nl == std::string::npos) nl = text.size();
      screen.push_back(rowCells(text.substr(at, nl - at), width_));
      at = nl + 1;
    }
    while (static_cast<int>(screen.size()) < height_) screen.push_back(rowCells({}, width_));
    for (int y = 0; y < height_; ++y) {
      const auto& row = screen[static_cast<std::size_t>(y)];
      int first = 0, last = width_ - 1;
      if (static_cast<std::size_t>(y) < shown_.size() && shown_[static_cast<std::size_t>(y)].size() == row.size()) {
        const auto& old = shown_[static_cast<std::size_t>(y)];
        while (first < width_ && old[static_cast<std::size_t>(first)] == row[static_cast<std::size_t>(first)]) ++first;
        if (first == width_) continue;
        while (last > first && old[static_cast<std::size_t>(last)] == row[static_cast<std::size_t>(last)]) --last;
      }
      // Only the changed cells of the row are written.
      std::vector<CHAR_INFO> cells(static_cast<std::size_t>(last - first + 1));
      for (int x = first; x <= last; ++x) {
        cells[static_cast<std::size_t>(x - first)].Char.UnicodeChar = static_cast<WCHAR>(row[static_cast<std::size_t>(x)].ch);
        cells[static_cast<std::size_t>(x - first)].Attributes = row[static_cast<std::size_t>(x)].attributes;
      }
      SMALL_RECT area{static_cast<SHORT>(first), static_cast<SHORT>(y), static_cast<SHORT>(last), static_cast<SHORT>(y)};
      WriteConsoleOutputW(screen_, cells.data(), COORD{static_cast<SHORT>(last - first + 1), 1}, COORD{0, 0}, &area);
    }
    shown_ = std::move(screen);
  }
  void invalidate() override { shown_.clear(); }
  int columns() const override { return windowSize().X; }
  int rows() const override { return windowSize().Y; }

  std::string pendingBytes() override {
    std::string bytes;
    if (!active_ || suspended_) return bytes;
    for (;;) {
      DWORD count = 0;
      if (!GetNumberOfConsoleInputEvents(in_, &count) || count == 0) break;
      INPUT_RECORD records[64];
      DWORD got = 0;
      if (!ReadConsoleInputW(in_, records, 64, &got) || got == 0) break;
      for (DWORD i = 0; i < got; ++i) {
        const INPUT_RECORD& r = records[i];
        if (r.EventType == WINDOW_BUFFER_SIZE_EVENT) {
          InterlockedExchange(&gRedraw, 1);
          continue;
        }
        if (r.EventType != KEY_EVENT || !r.Event.KeyEvent.bKeyDown) continue;
        const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
        bool control = (k.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
        for (WORD n = 0; n < (k.wRepeatCount ? k.wRepeatCount : 1); ++n)
          keyBytes(k.wVirtualKeyCode, static_cast<char16_t>(k.uChar.UnicodeChar), control, bytes);
      }
    }
    return bytes;
  }

  bool waitForInput(long ms) override {
    if (!active_ || suspended_) {
      if (gStopEvent) WaitForSingleObject(gStopEvent, static_cast<DWORD>(ms > 0 ? ms : 0));
      else if (ms > 0) Sleep(static_cast<DWORD>(ms));
      return false;
    }
    HANDLE handles[2] = {in_, gStopEvent};
    DWORD r = WaitForMultipleObjects(gStopEvent ? 2 : 1, handles, FALSE, static_cast<DWORD>(ms > 0 ? ms : 0));
    if (r != WAIT_OBJECT_0) return false;
    // Focus and mouse events wake the wait too; only keys count.
    DWORD count = 0;
    return GetNumberOfConsoleInputEvents(in_, &count) && count > 0;
  }

 private:
  COORD windowSize() const {
    CONSOLE_SCREEN_BUFFER_INFO info;
    HANDLE of = screen_ ? screen_ : out_;
    if (!GetConsoleScreenBufferInfo(of, &info)) return COORD{80, 24};
    return COORD{static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1),
                 static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1)};
  }

  // The buffer is as large as the window, so that nothing scrolls; a
  // change of the window's size (reported or not) is seen at the next drawing.
  void followSize() {
    COORD size = windowSize();
    if (size.X == width_ && size.Y == height_) return;
    width_ = size.X;
    height_ = size.Y;
    SetConsoleScreenBufferSize(screen_, size);
    shown_.clear();
  }

  void enter() {
    screen_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (screen_ == INVALID_HANDLE_VALUE) {
      screen_ = nullptr;
      active_ = false;
      return;
    }
    // The new buffer starts at the console's default size; the user's window is the one to fill.
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(out_, &info)) {
      COORD size{static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1),
                 static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1)};
      SetConsoleScreenBufferSize(screen_, size);
      SMALL_RECT window{0, 0, static_cast<SHORT>(size.X - 1), static_cast<SHORT>(size.Y - 1)};
      SetConsoleWindowInfo(screen_, TRUE, &window);
    }
    CONSOLE_CURSOR_INFO cursor{1, FALSE};
    SetConsoleCursorInfo(screen_, &cursor);
    SetConsoleActiveScreenBuffer(screen_);
    // Ctrl-C arrives as a key, as on a raw VT terminal; the handler still has Ctrl-Break and the close.
    SetConsoleMode(in_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
    width_ = height_ = 0;
    shown_.clear();
  }

  void leave() {
    SetConsoleMode(in_, savedInputMode_);
    SetConsoleActiveScreenBuffer(out_);
    if (screen_) CloseHandle(screen_);
    screen_ = nullptr;
  }

  HANDLE in_ = nullptr, out_ = nullptr, screen_ = nullptr;
  DWORD savedInputMode_ = 0;
  bool active_ = false, suspended_ = false;
  int width_ = 0, height_ = 0;
  std::vector<std::vector<Cell>> shown_;
};

}  // namespace

std::unique_ptr<Terminal> openTerminal() { return std::make_unique<ConsoleTerminal>(); }

int stopSignal() { return static_cast<int>(gStop); }

// Ctrl-Z stops nothing on Windows.
bool takeStopProcessRequest() { return false; }

bool takeRedrawRequest() { return InterlockedExchange(&gRedraw, 0) != 0; }

void installStopSignals() {
  if (!gStopEvent) gStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(onControl, TRUE);
}

void installViewSignals() {}

}  // namespace kw::term
