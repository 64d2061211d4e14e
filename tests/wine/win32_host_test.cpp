// The control's Win32 host on its own, with the files as the control uses
// them: devices are no files, a read-only file (the log's or the INI file's,
// written by WritePrivateProfileStringW) stays as it was, a name part too
// long is said as such, and a log's reduced copy is written and then renamed
// over the log (win32_host.sh reads from Wine's relay trace whether it was
// flushed in between).
#include <windows.h>

#include <memory>
#include <string>

#include "check.h"
#include "files.h"
#include "host/win32_host.h"

using kwtest::format;
using kwtest::narrow;

namespace {

kwtest::Checks checks;

kw::String u(const std::wstring& text) { return kw::String(text.begin(), text.end()); }

bool putFile(const std::wstring& path, const std::string& bytes) {
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(file);
  return ok;
}

bool readOnly(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

void devices(kw::win::Win32Host& host, const std::wstring& folder) {
  for (const std::wstring& name : {std::wstring(L"NUL"), std::wstring(L"CON"), folder + L"\\COM1.log",
                                   folder + L"\\aux", std::wstring(L"\\\\.\\NUL")}) {
    const std::string shown = narrow(name);
    checks.check(!host.appendFile(u(name), "line\r\n"), "a log line to the device " + shown + " is refused");
    checks.check(!host.writeFile(u(name), "x"), "  so is a whole file");
    checks.check(!host.fileExists(u(name)), "  it is no file");
    checks.check(host.fileLength(u(name)) == -1, "  of no length");
    checks.check(!host.readFile(u(name)), "  and is not read");
  }
}

void readOnlyLog(kw::win::Win32Host& host, const std::wstring& folder) {
  const std::wstring log = folder + L"\\OCR-M1_1.log", copy = log + L".tmp";
  if (!checks.check(putFile(log, "old\r\n") && SetFileAttributesW(log.c_str(), FILE_ATTRIBUTE_READONLY),
                    "a read-only log is made"))
    return;
  checks.check(host.writeFile(u(copy), "reduced\r\n"), "its reduced copy is written beside it");
  SetLastError(0);
  checks.check(!host.replaceFile(u(copy), u(log)), "the copy does not replace the read-only log");
  checks.check(GetLastError() == ERROR_ACCESS_DENIED, "  with access denied", format("%lu", GetLastError()));
  checks.check(!host.appendFile(u(log), "new\r\n"), "a line is not appended to it");
  checks.check(!host.writeFile(u(log), "new\r\n"), "nor is it written");
  checks.check(kwtest::readFile(log) == "old\r\n", "the log is as it was", kwtest::readFile(log));
  checks.check(readOnly(log), "and still read-only");
  SetFileAttributesW(log.c_str(), FILE_ATTRIBUTE_NORMAL);
}

void readOnlyIni(kw::win::Win32Host& host, const std::wstring& folder) {
  const std::wstring ini = folder + L"\\KW_OCR.ini";
  const std::string before = "[General]\r\nLogfileLevel=2\r\n";
  if (!checks.check(putFile(ini, before) && SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_READONLY),
                    "a read-only KW_OCR.ini is made"))
    return;
  std::int32_t written = host.privateProfile().writeString(u"General", u"LogfileLevel", u"0", u(ini));
  checks.check(written == 0, "the level button's write into it fails", format("%d", written));
  checks.check(kwtest::readFile(ini) == before, "KW_OCR.ini is as it was", kwtest::readFile(ini));
  checks.check(readOnly(ini), "and still read-only");
  SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
}

void nameTooLong(kw::win::Win32Host& host, const std::wstring& folder) {
  const std::wstring log = folder + L"\\" + std::wstring(300, L'a') + L".log";
  SetLastError(0);
  checks.check(!host.appendFile(u(log), "line\r\n"), "a log whose name part has 300 letters is not written");
  checks.check(GetLastError() == ERROR_FILENAME_EXCED_RANGE, "  and the system's reason is a name too long",
               format("%lu", GetLastError()));
}

// The trace's marker: the reduced copy's name.
void reduction(kw::win::Win32Host& host, const std::wstring& folder) {
  const std::wstring log = folder + L"\\flush-marker.log", copy = log + L".tmp";
  putFile(log, "a long log\r\n");
  checks.check(host.writeFile(u(copy), "reduced\r\n") && host.replaceFile(u(copy), u(log)),
               "a log's reduced copy replaces it");
  checks.check(kwtest::readFile(log) == "reduced\r\n", "  with the reduced content", kwtest::readFile(log));
  checks.check(!host.fileExists(u(copy)), "  and the copy is gone");
}

// A timer as the cycle uses it: stopped at the start of each tick and
// started again at its end, until a tick leaves it stopped. A slower timer
// beside it shows that time went on afterwards. win32_host.sh counts the
// KillTimer calls between the two markers in the relay trace.
void timers(kw::win::Win32Host& host) {
  OutputDebugStringW(L"timer passes begin");
  int ticks = 0, later = 0;
  std::unique_ptr<kw::ITimer> pass;
  pass = host.createTimer(20, [&] {
    pass->setEnabled(false);
    if (++ticks < 5) pass->setEnabled(true);
  });
  auto watch = host.createTimer(30, [&] {
    if (ticks >= 5) ++later;
  });
  pass->setEnabled(true);
  watch->setEnabled(true);
  const ULONGLONG deadline = GetTickCount64() + 20000;
  while (later < 4 && GetTickCount64() < deadline) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    host.processMessages();
  }
  OutputDebugStringW(L"timer passes end");
  checks.check(later >= 4, "the slower timer ticks on after the other stopped", format("%d", later));
  checks.check(ticks == 5, "a timer stopped and started again in each tick ticks until a tick leaves it stopped",
               format("%d ticks", ticks));
  checks.check(!pass->enabled() && watch->enabled(), "  and says so");
  pass->setEnabled(true);
  pass->setEnabled(false);
  watch.reset();
  const int before = ticks;
  auto last = host.createTimer(60, [&] { ++later; });
  last->setEnabled(true);
  const int target = later + 2;
  while (later < target && GetTickCount64() < deadline + 5000) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    host.processMessages();
  }
  checks.check(later >= target && ticks == before, "a timer started and stopped again before it is due does not tick",
               format("%d ticks", ticks - before));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::printf("usage: win32_host_test <folder>\n");
    return 2;
  }
  const std::wstring folder = argv[1];
  kw::win::Win32Host host(nullptr);
  devices(host, folder);
  readOnlyLog(host, folder);
  readOnlyIni(host, folder);
  nameTooLong(host, folder);
  reduction(host, folder);
  timers(host);
  return checks.exitCode();
}
