// The system services (system/system.h) on Win32: wide file names made
// from the core's UTF-8, the system's own words for a failure.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "system/system.h"
#include "system/windows/file_handle.h"
#include "system/windows/wide.h"

namespace kw::os {

namespace {

using win::Handle;
using win::writeAll;

std::wstring wide(const std::string& path) { return win::wideFromUtf8(path); }

// Windows answers a name part longer than its file systems allow with "not
// found" under Wine and with "invalid name" elsewhere; it is said as what it is.
bool nameTooLong(const std::wstring& path) {
  std::size_t part = 0;
  for (wchar_t c : path) {
    part = c == L'\\' || c == L'/' ? 0 : part + 1;
    if (part > 255) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return true;
    }
  }
  return false;
}

// Names found to be files on a disk. A name does not turn into a device, and
// under Wine GetFileType costs about half as much as the open and close.
// One list for the process under a slim lock: no thread_local here, whose
// destructors a DLL runs at thread exit under the loader lock (the control
// links this file).
SRWLOCK namesLock = SRWLOCK_INIT;
std::vector<std::string> diskNames;

bool knownDiskName(const std::string& path) {
  AcquireSRWLockShared(&namesLock);
  const bool known = std::find(diskNames.begin(), diskNames.end(), path) != diskNames.end();
  ReleaseSRWLockShared(&namesLock);
  return known;
}

void rememberDiskName(const std::string& path) {
  AcquireSRWLockExclusive(&namesLock);
  if (std::find(diskNames.begin(), diskNames.end(), path) == diskNames.end()) {
    if (diskNames.size() >= 16) diskNames.erase(diskNames.begin());
    diskNames.push_back(path);
  }
  ReleaseSRWLockExclusive(&namesLock);
}

// Only a file on a disk: a device (NUL, CON) or a pipe would answer reads
// that never end or block. A read-only file is not opened for writing:
// Windows refuses it, Wine lets root write it.
HANDLE openDiskFile(const std::string& path, DWORD access, DWORD disposition) {
  const std::wstring name = wide(path);
  if (nameTooLong(name)) return INVALID_HANDLE_VALUE;
  HANDLE h = CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return h;
  const bool known = knownDiskName(path);
  DWORD refusal = 0;
  // The attributes alone: the whole handle information asks for the volume
  // as well, several calls to the Wine server in every log line.
  FILE_BASIC_INFO info;
  if (!known && GetFileType(h) != FILE_TYPE_DISK) refusal = ERROR_INVALID_FUNCTION;
  else if ((access & (GENERIC_WRITE | FILE_APPEND_DATA)) &&
           GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info) &&
           (info.FileAttributes & FILE_ATTRIBUTE_READONLY))
    refusal = ERROR_ACCESS_DENIED;
  if (refusal) {
    CloseHandle(h);
    SetLastError(refusal);
    return INVALID_HANDLE_VALUE;
  }
  if (!known) rememberDiskName(path);
  return h;
}

// The file a name stands for: a symbolic link's final target, else the
// name itself; empty for a link that leads nowhere.
std::wstring replacedFile(const std::wstring& name) {
  DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return name;
  Handle target(CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!target.valid()) return {};
  std::wstring final(32768, L'\0');
  DWORD n = GetFinalPathNameByHandleW(target.get(), final.data(), static_cast<DWORD>(final.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0 || n >= final.size()) return {};
  final.resize(n);
  return final;
}

// The length that the last append of a thread left, taken from its own
// handle: the log writer asks for it right after each line, and a second
// open of the file costs more than the line under Wine. Good for one
// question of the same thread only, so that a later one sees what others
// did to the file.
struct AppendedLength {
  DWORD thread = 0;
  std::string path;
  std::int64_t length = -1;
};
SRWLOCK appendLock = SRWLOCK_INIT;
AppendedLength lastAppend;

}  // namespace

// The control's names are Windows names already.
std::string nativePath(const String& name) { return utf8(name); }

bool append(const std::string& path, const std::string& bytes) {
  Handle file(openDiskFile(path, FILE_APPEND_DATA, OPEN_ALWAYS));
  const bool ok = file.valid() && writeAll(file.get(), bytes);
  LARGE_INTEGER size;
  const bool sized = ok && GetFileSizeEx(file.get(), &size);
  AcquireSRWLockExclusive(&appendLock);
  lastAppend.length = -1;
  if (sized) {
    lastAppend.thread = GetCurrentThreadId();
    lastAppend.path = path;
    lastAppend.length = size.QuadPart;
  }
  ReleaseSRWLockExclusive(&appendLock);
  return ok;
}

std::int64_t length(const std::string& path) {
  std::int64_t appended = -1;
  AcquireSRWLockExclusive(&appendLock);
  if (lastAppend.length >= 0 && lastAppend.thread == GetCurrentThreadId()) {
    if (lastAppend.path == path) appended = lastAppend.length;
    lastAppend.length = -1;
  }
  ReleaseSRWLockExclusive(&appendLock);
  if (appended >= 0) return appended;
  const std::wstring name = wide(path);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (nameTooLong(name) || !GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) return -1;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  // A device name answers the attribute query like a file.
  if (!knownDiskName(path)) {
    Handle file(openDiskFile(path, 0, OPEN_EXISTING));
    if (!file.valid()) return -1;
  }
  return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::optional<std::string> read(const std::string& path) { return readFrom(path, 0); }

std::optional<std::string> readFrom(const std::string& path, std::int64_t offset) {
  Handle file(openDiskFile(path, GENERIC_READ, OPEN_EXISTING));
  if (!file.valid() || offset < 0) return std::nullopt;
  if (offset > 0) {
    LARGE_INTEGER to;
    to.QuadPart = offset;
    if (!SetFilePointerEx(file.get(), to, nullptr, FILE_BEGIN)) return std::nullopt;
  }
  std::string bytes;
  LARGE_INTEGER size;
  // Room for a line more: a caller that puts one in front needs no second buffer.
  if (GetFileSizeEx(file.get(), &size) && size.QuadPart > offset)
    bytes.reserve(static_cast<std::size_t>(size.QuadPart - std::max<std::int64_t>(offset, 0)) + 256);
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) return std::nullopt;
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  return bytes;
}

bool write(const std::string& path, const std::string& bytes) {
  // Cut only once the file is known to be one that may be written.
  Handle file(openDiskFile(path, GENERIC_WRITE, OPEN_ALWAYS));
  // The data must be on disk before a rename makes it the only copy.
  return file.valid() && SetEndOfFile(file.get()) && writeAll(file.get(), bytes) && FlushFileBuffers(file.get());
}

// A link stays a link and its target gets the new content. A read-only file
// is not replaced: Windows refuses it, Wine would drop the attribute.
bool replace(const std::string& from, const std::string& to) {
  const std::wstring source = wide(from), name = wide(to);
  if (nameTooLong(source) || nameTooLong(name)) return false;
  const std::wstring target = replacedFile(name);
  if (target.empty()) return false;
  DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return MoveFileExW(source.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH | MOVEFILE_COPY_ALLOWED) != 0;
}

bool remove(const std::string& path) {
  const std::wstring name = wide(path);
  return !nameTooLong(name) && DeleteFileW(name.c_str()) != 0;
}

bool exists(const std::string& path) { return length(path) >= 0; }

std::int64_t changeTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<std::int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

std::string folderProblem(const std::string& folder) {
  if (nameTooLong(wide(folder))) return win::systemMessage(ERROR_FILENAME_EXCED_RANGE);
  DWORD attributes = GetFileAttributesW(wide(folder).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return win::systemMessage(GetLastError());
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return "not a folder";
  // Whether new files can go there is known only by making one.
  std::wstring probe = wide(folder) + L"\\kw_ocr-probe-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    return e == ERROR_FILE_EXISTS ? std::string() : win::systemMessage(e);
  }
  CloseHandle(h);
  return {};
}

std::string makeTempFolder(const std::string& prefix) {
  wchar_t base[MAX_PATH + 1] = {};
  DWORD n = GetTempPathW(MAX_PATH + 1, base);
  if (n == 0 || n > MAX_PATH) return {};
  std::wstring stem = std::wstring(base, n) + win::wideFromUtf8(prefix);
  // A name of its own: the process, the clock and a counter.
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring name = stem + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64() % 100000) +
                        L"-" + std::to_wstring(++counter);
    if (CreateDirectoryW(name.c_str(), nullptr)) return win::utf8FromWide(name);
    if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

void clearError() {
  SetLastError(0);
  errno = 0;
}

std::string lastError() {
  // The C runtime's file functions set the system's code too; its own texts
  // know only the classic errno values.
  if (DWORD code = GetLastError()) return win::systemMessage(code);
  return errno ? errorText(errno) : std::string();
}

std::string errorText(int errnoValue) {
  std::string text = std::strerror(errnoValue);
  if (text.rfind("Unknown error", 0) == 0) return "error " + std::to_string(errnoValue);
  return text;
}

std::int64_t monotonicMs() { return static_cast<std::int64_t>(GetTickCount64()); }

double localNow() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return makeDate(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond) +
         static_cast<double>(t.wMilliseconds) / 86400000.0;
}

void sleepMs(std::int64_t ms) {
  if (ms > 0) Sleep(static_cast<DWORD>(ms));
}

namespace {

String localeText(LCTYPE item, const char16_t* fallback) {
  wchar_t buffer[100] = {};
  int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, item, buffer, 100);
  if (n <= 1) return fallback;
  return String(buffer, buffer + n - 1);
}

char16_t localeChar(LCTYPE item, char16_t fallback) {
  String text = localeText(item, u"");
  return text.empty() ? fallback : text[0];
}

}  // namespace

// The user's settings are Windows pictures already.
RegionalSettings regional() {
  RegionalSettings german = RegionalSettings::german();
  RegionalSettings rs;
  rs.shortDate = localeText(LOCALE_SSHORTDATE, german.shortDate.c_str());
  rs.timeFormat = localeText(LOCALE_STIMEFORMAT, german.timeFormat.c_str());
  rs.dateSeparator = localeChar(LOCALE_SDATE, german.dateSeparator);
  rs.timeSeparator = localeChar(LOCALE_STIME, german.timeSeparator);
  rs.decimalSeparator = localeChar(LOCALE_SDECIMAL, german.decimalSeparator);
  return rs;
}

// Notepad of the system folder, as the control opens it; empty when the
// folder cannot be had, rather than a notepad.exe found elsewhere.
String textEditor() {
  wchar_t folder[MAX_PATH + 1] = {};
  UINT n = GetSystemDirectoryW(folder, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return {};
  std::wstring path = std::wstring(folder, n) + L"\\notepad.exe";
  return String(path.begin(), path.end());
}

namespace {

class Win32Program final : public Program {
 public:
  explicit Win32Program(const PROCESS_INFORMATION& info) : info_(info) {}
  ~Win32Program() override {
    CloseHandle(info_.hProcess);
    CloseHandle(info_.hThread);
  }
  State state() override { return wait(0); }
  State wait(std::int32_t milliseconds) override {
    switch (WaitForSingleObject(info_.hProcess, static_cast<DWORD>(std::max<std::int32_t>(milliseconds, 0)))) {
      case WAIT_OBJECT_0: return State::Ended;
      case WAIT_TIMEOUT: return State::Running;
      default: return State::Failed;
    }
  }

 private:
  PROCESS_INFORMATION info_;
};

}  // namespace

std::unique_ptr<Program> start(const String& program, const std::vector<String>& arguments, std::string& failure) {
  failure.clear();
  if (program.empty()) {
    failure = "no program named";
    return nullptr;
  }
  // The program is one path here, named apart from the line so that a blank
  // in it cannot make CreateProcess start another file; each argument is quoted.
  CommandLine command{u"\"" + program + u"\"", arguments};
  String line = command.toWindowsCommandLine();
  std::wstring application(program.begin(), program.end());
  std::wstring text(line.begin(), line.end());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(application.c_str(), text.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                      &startup, &info)) {
    failure = win::systemMessage(GetLastError());
    return nullptr;
  }
  return std::make_unique<Win32Program>(info);
}

}  // namespace kw::os
