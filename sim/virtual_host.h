#pragma once
// Host services in virtual time for tests and scenarios: the clock moves only
// when told, timers fire while it moves, message processing runs the events
// queued for it, files are real files in a folder of the test's own.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "outside/host_services.h"
#include "support/private_profile.h"
#include "system/timer_queue.h"

namespace kw {

class VirtualHost : public IHostServices {
 public:
  // Module folder: where the library's file is taken to lie (a real folder).
  explicit VirtualHost(std::string moduleFolder, String moduleBaseName = u"KW_OCR");
  ~VirtualHost() override;

  // --- what the control calls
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
  std::string toCodePage(const String& text) override;
  String fromCodePage(const std::string& bytes) override;
  IPrivateProfile& privateProfile() override { return profile_; }
  std::unique_ptr<IProcess> startProcess(const CommandLine& command) override;
  String textEditor() override { return u"C:\\Windows\\System32\\notepad.exe"; }
  String moduleFolder() override;
  String moduleBaseName() override { return baseName_; }

  // --- what a test drives
  // The clock starts at 01.01.2024 08:00:00.
  void setNow(double oleDate);
  // Lets time pass; due timers fire in order of their due time.
  void advance(std::int64_t milliseconds);
  void setRegional(RegionalSettings rs) { regional_ = std::move(rs); }

  // Runs once, the next time the control processes messages (in order).
  void onMessages(std::function<void()> action) { pending_.push_back(std::move(action)); }
  // Runs every time the control processes messages, until cleared.
  void setMessageHook(std::function<void()> hook) { hook_ = std::move(hook); }
  std::int64_t messageProcessingCount() const { return messageCalls_; }

  const std::vector<String>& messageBoxes() const { return boxes_; }
  // The newest started programs, at most kStartedKept (a long run clicks the
  // log button without end), oldest first; and how many were started in all.
  static constexpr std::size_t kStartedKept = 64;
  const std::deque<CommandLine>& startedCommands() const { return started_; }
  std::int64_t startedCount() const { return startedCount_; }
  // How many 100 ms waits a started program lasts (0: it ends at once).
  void setProcessWaits(int waits) { processWaits_ = waits; }
  void setProcessStartFails(bool fails) { processStartFails_ = fails; }

  // File operations that fail: the next n calls (n < 0: until healed).
  enum class FileOp { Append, Length, Read, Write, Replace, Remove };
  void failFile(FileOp op, int n = -1) { fileFailures_[op] = n; }
  void healFile(FileOp op) { fileFailures_.erase(op); }
  // Called before every file operation; lets a test observe or stop at a step.
  void setFileObserver(std::function<void(FileOp, const std::string& path)> observer) {
    fileObserver_ = std::move(observer);
  }

  // The real path of a control's file name.
  std::string realPath(const String& name) const;

 private:
  bool fileFails(FileOp op, const std::string& path);

  std::string folder_;
  String baseName_;
  RegionalSettings regional_ = RegionalSettings::german();
  double epoch_;             // OLE date of virtual time 0
  std::int64_t nowMs_ = 0;   // virtual milliseconds since epoch_
  TimerQueue timers_;
  std::deque<std::function<void()>> pending_;
  std::function<void()> hook_;
  std::int64_t messageCalls_ = 0;
  std::vector<String> boxes_;
  std::deque<CommandLine> started_;
  std::int64_t startedCount_ = 0;
  int processWaits_ = 0;
  bool processStartFails_ = false;
  std::map<FileOp, int> fileFailures_;
  std::function<void(FileOp, const std::string&)> fileObserver_;
  PortablePrivateProfile profile_;
};

}  // namespace kw
