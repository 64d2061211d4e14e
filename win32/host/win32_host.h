#pragma once
// The host services on Win32: the control's own are the thread's message
// queue, window timers, the private-profile functions, the ANSI code page
// and this DLL's own file; the clock, the regional settings, files and
// processes are the system layer's (system/system.h), as for kw_ocr.exe.
#include <windows.h>
#include <unknwn.h>

#include <functional>
#include <vector>

#include "host/win32_profile.h"
#include "outside/host_services.h"

namespace kw::win {

class Win32Host : public IHostServices {
 public:
  // lifeline: the object whose timers these are; it is held while a tick runs.
  explicit Win32Host(IUnknown* lifeline) : lifeline_(lifeline) {}

  // The window that owns message boxes (none: the desktop).
  void setOwnerWindow(HWND window) { owner_ = window; }
  // Offered each keyboard message that processMessages takes from the
  // queue; true when it was handled and is not to be dispatched.
  void setKeyboardFilter(std::function<bool(MSG&)> filter) { keyboardFilter_ = std::move(filter); }
  // Held timers keep their enabled state but do not tick (the container's
  // design time); releasing them starts those that are enabled.
  void holdTimers(bool held);

  void processMessages() override;
  void messageBox(const String& text) override;
  std::unique_ptr<ITimer> createTimer(std::int32_t intervalMs, std::function<void()> onTick) override;

  double now() override;
  RegionalSettings regional() override;

  bool appendFile(const String& path, const std::string& bytes) override;
  std::int64_t fileLength(const String& path) override;
  std::optional<std::string> readFile(const String& path) override;
  std::optional<std::string> readFileFrom(const String& path, std::int64_t offset) override;
  bool writeFile(const String& path, const std::string& bytes) override;
  bool replaceFile(const String& from, const String& to) override;
  bool removeFile(const String& path) override;
  bool fileExists(const String& path) override;

  std::string toCodePage(const String& text) override;
  String fromCodePage(const std::string& bytes) override;

  IPrivateProfile& privateProfile() override { return profile_; }

  std::unique_ptr<IProcess> startProcess(const CommandLine& command) override;
  String textEditor() override;

  String moduleFolder() override;
  String moduleBaseName() override;

 private:
  class HeldTimer;

  IUnknown* lifeline_;
  HWND owner_ = nullptr;
  Win32Profile profile_;
  std::function<bool(MSG&)> keyboardFilter_;
  bool timersHeld_ = false;
  std::vector<HeldTimer*> timers_;
};

}  // namespace kw::win
