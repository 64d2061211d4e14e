// The module-wide state of KW_OCR.ocx (the error-message object, the report
// count, the report settings of the last Init) lives as long as the library:
// a host that rebuilds its screen gets the same error object with "first"
// false and the earlier Init's settings. It goes when DllCanUnloadNow
// answers S_OK, and only then. No container: the control is created and
// released as a screen does it.
//
// Reports are provoked with a global object of the server that [Components]
// names but nobody registered; the stand-in error component writes each
// report as a line of ErrMessage.log beside this program.
#include <windows.h>
#include <oleauto.h>

#include <wrl/client.h>

#include <string>
#include <vector>

#include "check.h"
#include "dispatch.h"
#include "files.h"

using Microsoft::WRL::ComPtr;
using kwtest::format;

namespace {

kwtest::Checks checks;

// The reports so far, each as its tab-separated fields.
std::vector<std::vector<std::string>> reports(const std::wstring& file) {
  std::vector<std::vector<std::string>> out;
  std::string bytes = kwtest::readFile(file);
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::vector<std::string> fields;
    std::string line = bytes.substr(start, end - start);
    for (std::size_t from = 0;;) {
      std::size_t tab = line.find('\t', from);
      fields.push_back(line.substr(from, tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    if (fields.size() == 6) out.push_back(fields);
  }
  return out;
}

using CanUnload = HRESULT(STDAPICALLTYPE*)();
HRESULT canUnload(const wchar_t* module) {
  HMODULE m = GetModuleHandleW(module);
  auto f = m ? reinterpret_cast<CanUnload>(GetProcAddress(m, "DllCanUnloadNow")) : nullptr;
  return f ? f() : E_FAIL;
}

ComPtr<IDispatch> placeControl() { return kwtest::createByName(L"KW_OCR.OCR"); }

enum Field { kNumber, kDescription, kSource, kText, kFirst, kObject };

}  // namespace

int wmain() {
  checks.check(SUCCEEDED(OleInitialize(nullptr)), "OleInitialize");
  const std::wstring bin = kwtest::programFolder();
  const std::wstring ini = bin + L"\\KW_OCR.ini";
  const std::wstring log = bin + L"\\ErrMessage.log";
  DeleteFileW(log.c_str());
  WritePrivateProfileStringW(L"Components", L"GlobalObject", L"KwTest.UnregisteredGlobal", ini.c_str());

  // The first screen: Init reports the global object that cannot be created.
  ComPtr<IDispatch> first = placeControl();
  if (!checks.check(first != nullptr, "a control is placed")) return checks.exitCode();
  short number = 7, current = 1;
  BSTR name = SysAllocString(L"Pack");
  HRESULT hr = kwtest::callInit(first.Get(), number, current, name);
  SysFreeString(name);
  checks.check(SUCCEEDED(hr), "Init(7, 1, \"Pack\") returns normally", format("0x%08lx", hr));
  auto before = reports(log);
  if (!checks.check(!before.empty(), "the unregistered global object in [Components] is reported")) return checks.exitCode();
  checks.check(before.front()[kFirst] == "true" && before.back()[kObject] == before.front()[kObject],
               "the first report is the first call on its object; later ones go to the same object",
               before.front()[kFirst] + " " + before.front()[kObject] + ", " + before.back()[kObject]);
  const std::string object = before.front()[kObject];

  // The screen is rebuilt: the last control goes, a new one comes, no Init.
  first.Reset();
  checks.check(canUnload(L"ErrMessage.dll") == S_FALSE, "with no control left, the error object is still held");
  ComPtr<IDispatch> second = placeControl();
  checks.check(canUnload(L"KW_OCR.ocx") == S_FALSE, "with a control alive KW_OCR.ocx may not be unloaded");
  hr = kwtest::callTerminate(second.Get());
  checks.check(SUCCEEDED(hr), "Terminate on the new control returns normally", format("0x%08lx", hr));
  auto after = reports(log);
  if (checks.check(after.size() > before.size(), "the new control's teardown reports through the error component")) {
    const auto& r = after.back();
    checks.check(r[kObject] == object, "it reports to the same error object", r[kObject] + ", before " + object);
    checks.check(r[kFirst] == "false", "with first false", r[kFirst]);
    checks.check(r[kText].rfind("###U:Koppelwerk - OCR 7### ###B:true### ###F:33023###OCR.", 0) == 0,
                 "with the settings of the earlier control's Init", r[kText]);
  }
  second.Reset();

  // DllCanUnloadNow, about to answer S_OK, lets go of the state.
  checks.check(canUnload(L"KW_OCR.ocx") == S_OK, "with every control released KW_OCR.ocx may be unloaded");
  checks.check(canUnload(L"ErrMessage.dll") == S_OK, "and it has released the error object");
  ComPtr<IDispatch> third = placeControl();
  kwtest::callTerminate(third.Get());
  auto fresh = reports(log);
  if (checks.check(fresh.size() > after.size(), "a control placed afterwards reports")) {
    const auto& r = fresh.back();
    checks.check(r[kFirst] == "true" && r[kObject] != object, "to a new error object, first true",
                 r[kFirst] + " " + r[kObject]);
    checks.check(r[kText].rfind("###U:### ###B:false### ###F:0###OCR.", 0) == 0, "with the settings of no Init",
                 r[kText]);
  }
  third.Reset();

  WritePrivateProfileStringW(L"Components", nullptr, nullptr, ini.c_str());
  DeleteFileW(log.c_str());
  OleUninitialize();
  return checks.exitCode();
}
