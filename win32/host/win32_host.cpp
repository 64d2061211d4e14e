#include "host/win32_host.h"
#include "system/windows/file_handle.h"

#include <oleauto.h>

#include <algorithm>

#include "com/module.h"
#include "com/strings.h"
#include "host/window_timer.h"

namespace kw::win {

void Win32Host::processMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The host's own loop must still see it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    // The container's loop is not running meanwhile: its keyboard
    // pre-processing gets its turn here.
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST && keyboardFilter_) {
      auto filter = keyboardFilter_;
      if (filter(msg)) continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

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
  ~HeldTimer() override { std::erase(host_.timers_, this); }

  void setEnabled(bool enabled) override {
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
  if (held == timersHeld_) return;
  timersHeld_ = held;
  for (HeldTimer* timer : timers_) timer->apply();
}

void Win32Host::messageBox(const String& text) {
  MessageBoxA(owner_, toAnsi(text).c_str(), nullptr, MB_OK);
}

std::unique_ptr<ITimer> Win32Host::createTimer(std::int32_t intervalMs, std::function<void()> onTick) {
  return std::make_unique<HeldTimer>(*this, intervalMs, std::move(onTick));
}

double Win32Host::now() {
  SYSTEMTIME local;
  GetLocalTime(&local);
  double date = 0;
  SystemTimeToVariantTime(&local, &date);
  return date;
}

namespace {

using win::Handle;
using win::writeAll;

String localeText(LCTYPE item, const char16_t* fallback) {
  wchar_t buffer[100] = {};
  int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, item, buffer, 100);
  if (length <= 1) return fallback;
  return fromWide(buffer, static_cast<std::size_t>(length - 1));
}

char16_t localeChar(LCTYPE item, char16_t fallback) {
  String text = localeText(item, u"");
  return text.empty() ? fallback : text[0];
}

}  // namespace

RegionalSettings Win32Host::regional() {
  RegionalSettings rs;
  rs.shortDate = localeText(LOCALE_SSHORTDATE, u"dd.MM.yyyy");
  rs.timeFormat = localeText(LOCALE_STIMEFORMAT, u"HH:mm:ss");
  rs.dateSeparator = localeChar(LOCALE_SDATE, u'.');
  rs.timeSeparator = localeChar(LOCALE_STIME, u':');
  rs.decimalSeparator = localeChar(LOCALE_SDECIMAL, u',');
  return rs;
}

bool Win32Host::appendFile(const String& path, const std::string& bytes) {
  Handle file(CreateFileW(wide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.valid() && writeAll(file.get(), bytes);
}

std::int64_t Win32Host::fileLength(const String& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) return -1;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::optional<std::string> Win32Host::readFile(const String& path) { return readFileFrom(path, 0); }

std::optional<std::string> Win32Host::readFileFrom(const String& path, std::int64_t offset) {
  Handle file(CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid() || offset < 0) return std::nullopt;
  LARGE_INTEGER at;
  at.QuadPart = offset;
  if (!SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN)) return std::nullopt;
  std::string bytes;
  LARGE_INTEGER size;
  // Room for a line more: a caller that puts one in front needs no second buffer.
  if (GetFileSizeEx(file.get(), &size) && size.QuadPart > offset)
    bytes.reserve(static_cast<std::size_t>(size.QuadPart - offset) + 256);
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) return std::nullopt;
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  return bytes;
}

bool Win32Host::writeFile(const String& path, const std::string& bytes) {
  Handle file(CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.valid() && writeAll(file.get(), bytes);
}

bool Win32Host::replaceFile(const String& from, const String& to) {
  return MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
         0;
}

bool Win32Host::removeFile(const String& path) { return DeleteFileW(wide(path).c_str()) != 0; }

bool Win32Host::fileExists(const String& path) {
  DWORD attributes = GetFileAttributesW(wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string Win32Host::toCodePage(const String& text) { return toAnsi(text); }
String Win32Host::fromCodePage(const std::string& bytes) { return fromAnsi(bytes); }

namespace {

class Win32Process final : public IProcess {
 public:
  explicit Win32Process(const PROCESS_INFORMATION& info) : info_(info) {}
  ~Win32Process() override {
    CloseHandle(info_.hProcess);
    CloseHandle(info_.hThread);
  }
  Wait wait(std::int32_t milliseconds) override {
    switch (WaitForSingleObject(info_.hProcess, static_cast<DWORD>(milliseconds))) {
      case WAIT_OBJECT_0: return Wait::Ended;
      case WAIT_TIMEOUT: return Wait::TimedOut;
      default: return Wait::Failed;
    }
  }

 private:
  PROCESS_INFORMATION info_;
};

}  // namespace

std::unique_ptr<IProcess> Win32Host::startProcess(const CommandLine& command) {
  if (command.program.empty()) return nullptr;
  // The program is named apart from the line, so that a blank in its path
  // cannot make CreateProcess start another file; the editor inherits none
  // of the host's handles.
  std::wstring program = wide(command.program);
  std::wstring line = wide(command.toWindowsCommandLine());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                      &startup, &info))
    return nullptr;
  return std::make_unique<Win32Process>(info);
}

String Win32Host::textEditor() {
  // Empty when the system folder cannot be had: nothing is started then,
  // rather than a notepad.exe found elsewhere.
  std::wstring folder(MAX_PATH, L'\0');
  UINT length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  if (length >= folder.size()) {
    folder.resize(length);
    length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  }
  if (length == 0 || length >= folder.size()) return String();
  folder.resize(length);
  return fromWide(folder + L"\\notepad.exe");
}

namespace {

// The DLL's file name, through the wide call: a folder name outside the
// ANSI code page would come back from the ANSI one with its letters lost.
String moduleFileName() { return fromWide(modulePath()); }

}  // namespace

String Win32Host::moduleFolder() {
  String name = moduleFileName();
  std::size_t slash = name.find_last_of(u"\\/");
  return slash == String::npos ? String() : name.substr(0, slash);
}

String Win32Host::moduleBaseName() {
  String name = moduleFileName();
  std::size_t slash = name.find_last_of(u"\\/");
  if (slash != String::npos) name.erase(0, slash + 1);
  std::size_t dot = name.find_last_of(u'.');
  if (dot != String::npos) name.erase(dot);
  return name;
}

}  // namespace kw::win
