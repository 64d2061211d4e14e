#pragma once
// What the platform gives the control: message processing, the message box,
// timers, the clock, regional settings, files, processes and the module's own
// file. One implementation per platform, a virtual one for tests.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "outside/regional.h"
#include "outside/text.h"

namespace kw {

// A timer control of the surface: fires its handler every interval while
// enabled. Enabling a timer starts a full new interval.
class ITimer {
 public:
  virtual ~ITimer() = default;
  virtual void setEnabled(bool enabled) = 0;
  virtual bool enabled() const = 0;
  virtual void setInterval(std::int32_t milliseconds) = 0;
  virtual std::int32_t interval() const = 0;
};

// A started program.
class IProcess {
 public:
  enum class Wait { Ended, TimedOut, Failed };
  virtual ~IProcess() = default;
  virtual Wait wait(std::int32_t milliseconds) = 0;
};

// A program and its arguments; each argument is passed as one word.
struct CommandLine {
  String program;
  std::vector<String> arguments;
  // The Windows form: the program, then each argument in quotes, so that a
  // name with blanks stays one argument.
  String toWindowsCommandLine() const;
};

// The private-profile functions of the platform (an INI file).
class IPrivateProfile {
 public:
  virtual ~IPrivateProfile() = default;
  virtual std::uint32_t getInt(const String& section, const String& key, std::int32_t defaultValue,
                               const String& file) = 0;
  // Copies at most size-1 characters into the result, as the buffer of that size would hold.
  virtual String getString(const String& section, const String& key, const String& defaultValue,
                           std::uint32_t size, const String& file) = 0;
  // Returns non-zero on success.
  virtual std::int32_t writeString(const String& section, const String& key, const String& value,
                                   const String& file) = 0;
};

class IHostServices {
 public:
  virtual ~IHostServices() = default;

  // Lets the host handle all pending window messages (events may run inside).
  virtual void processMessages() = 0;
  // A message box with an OK button and no title of its own; returns when closed.
  virtual void messageBox(const String& text) = 0;
  // A timer of the control; the handler runs on the UI thread.
  virtual std::unique_ptr<ITimer> createTimer(std::int32_t intervalMs, std::function<void()> onTick) = 0;

  // The present date and time as an OLE date.
  virtual double now() = 0;
  virtual RegionalSettings regional() = 0;

  // Files; names as the control builds them (backslash-separated), in the
  // system code page at the edge. All of them fail by returning false/empty.
  virtual bool appendFile(const String& path, const std::string& bytes) = 0;
  virtual std::int64_t fileLength(const String& path) = 0;  // -1 when missing
  virtual std::optional<std::string> readFile(const String& path) = 0;
  // The bytes from offset (counted from 0) to the end; empty at or past the end.
  virtual std::optional<std::string> readFileFrom(const String& path, std::int64_t offset) = 0;
  virtual bool writeFile(const String& path, const std::string& bytes) = 0;  // create or empty
  virtual bool replaceFile(const String& from, const String& to) = 0;      // atomic rename over
  virtual bool removeFile(const String& path) = 0;
  virtual bool fileExists(const String& path) = 0;

  // Text to and from the system's ANSI code page.
  virtual std::string toCodePage(const String& text) = 0;
  virtual String fromCodePage(const std::string& bytes) = 0;

  virtual IPrivateProfile& privateProfile() = 0;

  // Starts a program; null when it could not be started.
  virtual std::unique_ptr<IProcess> startProcess(const CommandLine& command) = 0;
  // The system's text editor.
  virtual String textEditor() = 0;

  // The folder (without a trailing backslash) and the file name without its
  // extension of the control library's own module file.
  virtual String moduleFolder() = 0;
  virtual String moduleBaseName() = 0;
};

}  // namespace kw
