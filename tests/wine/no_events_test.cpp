// Outside objects that name no event interface: a language selector and a
// data-access object of a class that has none (the error component's,
// named in [Components]). The control goes on without the two events, and
// its log says so once for each, however often the connection step creates
// the data-access object anew.
#include <windows.h>
#include <oleauto.h>

#include <wrl/client.h>

#include <string>

#include "check.h"
#include "dispatch.h"
#include "files.h"

using kwtest::format;

namespace {

kwtest::Checks checks;

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

}  // namespace

int wmain() {
  checks.check(SUCCEEDED(OleInitialize(nullptr)), "OleInitialize");
  const std::wstring bin = kwtest::programFolder();
  const std::wstring ini = bin + L"\\KW_OCR.ini";
  const std::wstring log = bin + L"\\OCR-Pack_7.log";
  DeleteFileW(log.c_str());
  WritePrivateProfileStringW(L"Components", L"LanguageSelector", L"ErrMessageLib.ErrMessage", ini.c_str());
  WritePrivateProfileStringW(L"Components", L"DataAccess", L"ErrMessageLib.ErrMessage", ini.c_str());
  // An attempt on every tick; the log beside the program.
  WritePrivateProfileStringW(L"General", L"TimerNewConnection", L"0", ini.c_str());
  WritePrivateProfileStringW(L"General", L"LogfilePath", bin.c_str(), ini.c_str());

  auto control = kwtest::createByName(L"KW_OCR.OCR");
  if (!checks.check(control != nullptr, "a control is created with a selector that has no events")) return 1;
  short number = 7, current = 1;
  BSTR name = SysAllocString(L"Pack");
  HRESULT hr = kwtest::callInit(control.Get(), number, current, name);
  SysFreeString(name);
  checks.check(SUCCEEDED(hr), "Init returns normally", format("0x%08lx", hr));

  // Each failed attempt (Connect is not a member of that class) logs error 4.
  const std::string failed = "#4: ";
  DWORD start = GetTickCount();
  while (occurrences(kwtest::readFile(log), failed) < 3 && GetTickCount() - start < 20000) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  std::string text = kwtest::readFile(log);
  int attempts = occurrences(text, failed);
  checks.check(attempts >= 3, "the connection step creates the data-access object again and again",
               format("%d failed attempts", attempts));
  int selector = occurrences(text, "HmiLanguage: the selector names no event interface with LanguageChange");
  int access = occurrences(text, "VSX_ObjDataAccess: the data-access object names no event interface with Notify");
  checks.check(selector == 1, "the log says once that LanguageChange cannot be received", format("%d times", selector));
  checks.check(access == 1, "the log says once that Notify cannot be received", format("%d times", access));
  hr = kwtest::callTerminate(control.Get());
  checks.check(SUCCEEDED(hr), "Terminate returns normally", format("0x%08lx", hr));
  control.Reset();

  WritePrivateProfileStringW(L"Components", nullptr, nullptr, ini.c_str());
  WritePrivateProfileStringW(L"General", L"TimerNewConnection", nullptr, ini.c_str());
  WritePrivateProfileStringW(L"General", L"LogfilePath", nullptr, ini.c_str());
  DeleteFileW((bin + L"\\ErrMessage.log").c_str());
  OleUninitialize();
  return checks.exitCode();
}
