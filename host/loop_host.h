#pragma once
// Host services in real time for the host program: timers that its event
// loop fires, its own input handled while the control processes messages,
// and the stand-in and redirected INI file, over the operating system's
// files, clock and programs (system/system.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "outside/host_services.h"
#include "support/private_profile.h"
#include "system/system.h"
#include "system/timer_queue.h"

namespace kw {

class LoopHost : public IHostServices {
 public:
  // Module folder: where the library's file is taken to lie.
  LoopHost(std::string moduleFolder, String moduleBaseName, RegionalSettings regional);
  ~LoopHost() override;
  LoopHost(const LoopHost&) = delete;
  LoopHost& operator=(const LoopHost&) = delete;

  // --- what the control calls
  // Fires due timers, then lets the host program handle its pending input,
  // unless a started program owns the terminal.
  void processMessages() override;
  void messageBox(const String& text) override;
  std::unique_ptr<ITimer> createTimer(std::int32_t intervalMs, std::function<void()> onTick) override;
  double now() override;
  RegionalSettings regional() override { return regional_; }
  bool appendFile(const String& path, const std::string& bytes) override;
  std::int64_t fileLength(const String& path) override;
  std::optional<std::string> readFile(const String& path) override;
  std::optional<std::string> readFileFrom(const String& path, std::int64_t offset) override;
  bool writeFile(const String& path, const std::string& bytes) override;
  bool replaceFile(const String& from, const String& to) override;
  bool removeFile(const String& path) override;
  bool fileExists(const String& path) override;
  std::string toCodePage(const String& text) override { return utf8(text); }
  String fromCodePage(const std::string& bytes) override { return u16(bytes); }
  IPrivateProfile& privateProfile() override { return profile_; }
  // The program may carry leading words of its own ("code -w"); every
  // argument stays one word. No shell is involved.
  std::unique_ptr<IProcess> startProcess(const CommandLine& command) override;
  String textEditor() override { return os::textEditor(); }
  String moduleFolder() override;
  String moduleBaseName() override { return baseName_; }

  // --- what the host program drives
  // Milliseconds until the next enabled timer is due; -1 when none is.
  std::int64_t msUntilNextTimer() const { return timers_.msUntilNext(); }
  // Fires every timer that is due now, earliest first.
  void fireDueTimers() { timers_.fireDue(); }
  // Handles the program's own input; called from processMessages.
  void setInputHandler(std::function<void()> handler) { input_ = std::move(handler); }
  // Called when a started program takes the terminal and when it gives it back.
  void setProcessHandlers(std::function<void()> started, std::function<void()> ended) {
    processStarted_ = std::move(started);
    processEnded_ = std::move(ended);
  }
  // The content a file shows while no file of that name exists (the
  // simulator's own settings in place of a missing INI file). A write makes
  // it a real file, starting from this content.
  void setStandIn(const String& path, std::string bytes);
  // The file the control names `name` is the file at `path` instead, and so
  // is every name that begins with it (its temporary copies): an INI file
  // given by the user, whose name need not be <module>.ini.
  void redirect(const String& name, std::string path);
  // Why the last start of a program failed ("No such file or directory"), or empty.
  const std::string& lastStartFailure() const { return startFailure_; }

  // A started program that has not ended yet.
  bool processRunning() const { return running_ > 0; }
  const std::vector<String>& messageBoxes() const { return boxes_; }

 private:
  class Process;
  void processGone();
  std::string real(const String& name) const;

  std::string folder_;
  String baseName_;
  RegionalSettings regional_;
  TimerQueue timers_;
  std::function<void()> input_;
  std::function<void()> processStarted_, processEnded_;
  int inputDepth_ = 0;
  int running_ = 0;
  std::vector<std::unique_ptr<os::Program>> orphans_;  // started programs whose waiter has gone
  std::vector<String> boxes_;
  std::string standInPath_, standIn_;
  std::string redirectFrom_, redirectTo_;
  std::string startFailure_;
  PortablePrivateProfile profile_;
};

// Milliseconds of the monotonic clock.
inline std::int64_t monotonicMs() { return os::monotonicMs(); }

}  // namespace kw
