#pragma once
// The loop host of `kw_ocr run`, watched: the outcome of the control's
// last write to its log and to its INI file (with the system's reason for
// a failure), and each tick of its timers, for the health line and the
// session record.
#include <functional>
#include <string>

#include "host/loop_host.h"

namespace kw::live {

struct WriteOutcome {
  bool attempted = false;
  bool ok = true;
  std::string reason;  // the system's words for a failure
};

class WatchedHost : public LoopHost {
 public:
  // iniName: the control's name of its INI file; its writes are the INI's, every other write the log's.
  WatchedHost(std::string moduleFolder, String moduleBaseName, RegionalSettings regional, String iniName);

  bool appendFile(const String& path, const std::string& bytes) override;
  bool writeFile(const String& path, const std::string& bytes) override;
  bool replaceFile(const String& from, const String& to) override;
  std::unique_ptr<ITimer> createTimer(std::int32_t intervalMs, std::function<void()> onTick) override;
  std::unique_ptr<IProcess> startProcess(const CommandLine& command) override;

  // While held, no program is started (a page's Log file button: the page shows the log).
  void holdProcesses(bool held) { held_ = held; }

  const WriteOutcome& lastLogWrite() const { return log_; }
  const WriteOutcome& lastIniWrite() const { return ini_; }
  // Called before and after each tick of a timer of the control.
  void setTickObserver(std::function<void()> before, std::function<void()> after = {}) {
    tick_ = std::move(before);
    ticked_ = std::move(after);
  }

 private:
  bool note(const String& path, bool ok);
  std::string iniName_;
  WriteOutcome log_, ini_;
  std::function<void()> tick_, ticked_;
  bool held_ = false;
};

}  // namespace kw::live
