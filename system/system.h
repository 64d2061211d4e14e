#pragma once
// What the operating system gives the host program and the simulator: files
// by their UTF-8 path, the clocks, the regional settings, started programs and
// the system's words for a failure. One implementation per system: system/posix/
// here, system/windows/ for the Windows builds.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "outside/host_services.h"
#include "outside/text.h"

namespace kw::os {

// A UTF-8 name as the standard library's path, and back: its narrow names
// are the ANSI code page's on Windows.
inline std::filesystem::path fsPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string utf8Name(const std::filesystem::path& path) {
  std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

// The file a control's backslash name means on this system.
std::string nativePath(const String& name);

bool append(const std::string& path, const std::string& bytes);
// -1 when the path is no regular file.
std::int64_t length(const std::string& path);
std::optional<std::string> read(const std::string& path);
// The bytes from offset to the end; empty when the file is shorter.
std::optional<std::string> readFrom(const std::string& path, std::int64_t offset);
// The bytes are on disk when it answers true, so that a rename can make them the only copy.
bool write(const std::string& path, const std::string& bytes);
bool replace(const std::string& from, const std::string& to);
bool remove(const std::string& path);
bool exists(const std::string& path);
// A device of the system rather than a file on a disk: NUL, CON, COM1 … in
// any folder and \\.\ names on Windows; character and block devices, pipes
// and sockets on POSIX. Reading one may never end.
bool isDevice(const std::string& path);
// The time of the file's last change in the file system's own units; 0 when unknown.
std::int64_t changeTime(const std::string& path);

// Why the folder cannot take new files (the system's words), or empty.
std::string folderProblem(const std::string& folder);
// A new, empty folder of this process in the system's temporary folder; empty when none could be made.
std::string makeTempFolder(const std::string& prefix);

// Forgets the last failure, so that lastError() tells whether a later call failed.
void clearError();
// The system's words for the last failed call of this thread; empty after
// clearError() when nothing failed since.
std::string lastError();
// The system's words for an errno value.
std::string errorText(int errnoValue);

// Why the host name cannot be resolved for a TCP connection to the port
// (the system's words), or nothing when it can.
std::optional<std::string> resolveFailure(const std::string& host, int port);
// True when the host refuses a TCP connection to the port within timeoutMs.
// Windows reports a refused connect to libmodbus as a time-out with errno 0
// (its select looks only at writability); a connect of our own tells.
bool connectionRefused(const std::string& host, int port, int timeoutMs);

// Milliseconds of a clock that never steps back.
std::int64_t monotonicMs();
// The local date and time as an OLE date.
double localNow();
void sleepMs(std::int64_t ms);

// The regional settings of the user, or the German ones where they cannot be
// expressed as Windows pictures.
RegionalSettings regional();
// The editor the log-file button opens.
String textEditor();

// A program started by the host.
class Program {
 public:
  enum class State { Running, Ended, Failed };
  virtual ~Program() = default;
  // Never blocks; Ended once the program is gone (and reaped), Failed when
  // the system can no longer say.
  virtual State state() = 0;
  // Waits at most milliseconds for the program to end (0: not at all).
  virtual State wait(std::int32_t milliseconds) = 0;
};
// Starts program with the arguments, each one word; the program may carry
// leading words of its own ("code -w"). No shell is involved. Null with the
// system's reason in failure.
std::unique_ptr<Program> start(const String& program, const std::vector<String>& arguments, std::string& failure);

}  // namespace kw::os
