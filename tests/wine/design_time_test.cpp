// The control in a container at design time (the ambient UserMode false):
// the surface shows, Init is held back, no pass runs and the buttons start
// nothing, and the server hears nothing; once the container runs, the held
// Init runs and the control works; back at design time its timer stops.
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <wrl/client.h>

#include <string>

#include "check.h"
#include "dispatch.h"
#include "files.h"
#include "ole_container.h"
#include "plant.h"
#include "surface/control_ids.h"

using kwtest::format;
using kwtest::OleContainer;

namespace {

kwtest::Checks checks;

const std::wstring kState = L"Ch-1.Pack_T_OCR<.mPack_ocr_zustand7>";

std::string narrow(const std::wstring& w) {
  std::string out;
  for (wchar_t c : w) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

std::wstring text(HWND window) {
  wchar_t buffer[256] = {};
  if (window) GetWindowTextW(window, buffer, 256);
  return buffer;
}

// Every call the simulated server has had, one a line, through a global
// object held throughout (its release would be a line).
std::wstring history(IDispatch* global) {
  VARIANT v;
  VariantInit(&v);
  kwtest::getByName(global, L"SimHistory", &v);
  std::wstring lines = v.vt == VT_BSTR && v.bstrVal ? v.bstrVal : L"";
  VariantClear(&v);
  return lines;
}

}  // namespace

int wmain() {
  checks.check(SUCCEEDED(OleInitialize(nullptr)), "OleInitialize");
  kwtest::Plant plant;
  if (!checks.check(plant.open(L"VSXServerLib.VSXGlobal"), "the simulated server's global object is created"))
    return checks.exitCode();
  plant.setStationStatus(1);
  plant.setTemplate(L"Pack_OCR_7\\OcrCodeTemplate", L"T11\r\nT12\r\nT13", L"T21\r\nT22");

  const std::wstring bin = kwtest::programFolder();
  const std::wstring ini = bin + L"\\KW_OCR.ini";
  const std::wstring logFolder = bin + L"\\design log";
  const std::wstring logFile = logFolder + L"\\OCR-Pack_7.log";
  CreateDirectoryW(logFolder.c_str(), nullptr);
  DeleteFileW(logFile.c_str());
  WritePrivateProfileStringW(L"General", L"LogfilePath", logFolder.c_str(), ini.c_str());
  WritePrivateProfileStringW(L"General", L"LogfileLevel", L"0", ini.c_str());
  auto storedLevel = [&] { return GetPrivateProfileIntW(L"General", L"LogfileLevel", -1, ini.c_str()); };

  {
    Microsoft::WRL::ComPtr<IDispatch> simulation = kwtest::createByName(L"VSXServerLib.VSXGlobal");
    auto history = [&] { return ::history(simulation.Get()); };
    OleContainer c;
    OleContainer::Options options;
    options.userMode = false;
    bool askedUserMode = false;
    c.ambientAsked = [&](DISPID id) { askedUserMode = askedUserMode || id == DISPID_AMBIENT_USERMODE; };
    const std::wstring historyBefore = history();
    HRESULT hr = c.create(L"KW_OCR.OCR", options);
    HWND surface = c.controlWindow();
    if (!checks.check(SUCCEEDED(hr) && surface, "a form designer places the control", format("0x%08lx", hr)))
      return checks.exitCode();
    checks.check(askedUserMode, "the control asks its site for the ambient UserMode");
    HWND level = GetDlgItem(surface, kw::win::ids::kCommandLevel);
    HWND logButton = GetDlgItem(surface, kw::win::ids::kCommandLogFile);
    checks.check(IsWindowVisible(surface) && IsWindowVisible(level) && text(level) == L"Command2",
                 "at design time the surface shows, with the level button's design-time caption",
                 narrow(text(level)));

    short number = 7, current = 1;
    BSTR name = SysAllocString(L"Pack");
    hr = kwtest::callInit(c.dispatch(), number, current, name);
    SysFreeString(name);
    checks.check(SUCCEEDED(hr), "Init at design time returns normally", format("0x%08lx", hr));
    // Three ticks of the timer, had it run.
    c.pumpFor(3500);
    SendMessageW(level, BM_CLICK, 0, 0);
    SendMessageW(logButton, BM_CLICK, 0, 0);
    c.pumpFor(1500);
    checks.check(text(level) == L"Command2" && storedLevel() == 0,
                 "a click on the level button changes neither its caption nor the INI file's level",
                 narrow(text(level)) + format(", stored %d", storedLevel()));
    checks.check(FindWindowW(L"Notepad", nullptr) == nullptr, "a click on the log-file button starts no editor");
    checks.check(GetFileAttributesW(logFile.c_str()) == INVALID_FILE_ATTRIBUTES, "nothing is logged");
    checks.check(history() == historyBefore && plant.plcI2(kState) == -32768,
                 "no pass runs: the server has not been called", narrow(history().substr(historyBefore.size())));

    // The container runs: the held Init runs with its arguments.
    c.setUserMode(true);
    checks.check(text(level) == L"0", "in run mode the held Init has run: the level button shows level 0",
                 narrow(text(level)));
    checks.check(c.pumpUntil([&] { return plant.plcI2(kState) == 3; }, 20000), "and the cycle reaches PLC state 3",
                 format("%d", plant.plcI2(kState)));
    SendMessageW(level, BM_CLICK, 0, 0);
    checks.check(text(level) == L"1" && storedLevel() == 1, "a click on the level button now steps and stores the level",
                 narrow(text(level)) + format(", stored %d", storedLevel()));
    checks.check(kwtest::readFile(logFile).find("START") != std::string::npos, "and Init has written the log");

    // Back at design time the timer stops; running again, it goes on.
    c.setUserMode(false);
    c.pumpFor(300);
    long calls = plant.callCount(L"ErrorStatus");
    c.pumpFor(2600);
    long held = plant.callCount(L"ErrorStatus");
    c.setUserMode(true);
    c.pumpFor(2600);
    long resumed = plant.callCount(L"ErrorStatus");
    checks.check(held == calls && resumed > held,
                 "back at design time no pass runs, and in run mode again the passes go on",
                 format("%ld, %ld, %ld calls of ErrorStatus", calls, held, resumed));

    hr = kwtest::callTerminate(c.dispatch());
    checks.check(SUCCEEDED(hr) && plant.plcI2(kState) == 0, "Terminate brings the PLC state to 0",
                 format("0x%08lx, %d", hr, plant.plcI2(kState)));
  }

  WritePrivateProfileStringW(L"General", L"LogfilePath", nullptr, ini.c_str());
  WritePrivateProfileStringW(L"General", L"LogfileLevel", nullptr, ini.c_str());
  OleUninitialize();
  return checks.exitCode();
}
