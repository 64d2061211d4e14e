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
#include "testhost/ole_container.h"
#include "station.h"
#include "surface/control_ids.h"

using kwtest::format;
using kwtest::narrow;
using kwtest::OleContainer;
using kwtest::windowText;

namespace {

kwtest::Checks checks;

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
  {
    kwtest::Station station;
    if (!checks.check(station.open(L"design log"), "the simulated server's global object is created"))
      return checks.exitCode();
    kwtest::Plant& plant = station.plant;
    const std::wstring& logFile = station.logFile;
    auto storedLevel = [&] { return station.storedLevel(); };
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
    checks.check(IsWindowVisible(surface) && IsWindowVisible(level) && windowText(level) == L"Command2",
                 "at design time the surface shows, with the level button's design-time caption",
                 narrow(windowText(level)));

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
    checks.check(windowText(level) == L"Command2" && storedLevel() == 0,
                 "a click on the level button changes neither its caption nor the INI file's level",
                 narrow(windowText(level)) + format(", stored %d", storedLevel()));
    checks.check(FindWindowW(L"Notepad", nullptr) == nullptr, "a click on the log-file button starts no editor");
    checks.check(GetFileAttributesW(logFile.c_str()) == INVALID_FILE_ATTRIBUTES, "nothing is logged");
    checks.check(history() == historyBefore && station.state() == -32768,
                 "no pass runs: the server has not been called", narrow(history().substr(historyBefore.size())));

    // The container runs: the held Init runs with its arguments.
    c.setUserMode(true);
    checks.check(windowText(level) == L"0", "in run mode the held Init has run: the level button shows level 0",
                 narrow(windowText(level)));
    checks.check(c.pumpUntil([&] { return station.state() == 3; }, 20000), "and the cycle reaches PLC state 3",
                 format("%d", station.state()));
    SendMessageW(level, BM_CLICK, 0, 0);
    checks.check(windowText(level) == L"1" && storedLevel() == 1, "a click on the level button now steps and stores the level",
                 narrow(windowText(level)) + format(", stored %d", storedLevel()));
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

    // A control that has run is taken down at design time: the PLC must not
    // keep its state 3 with no control behind it.
    c.setUserMode(false);
    hr = kwtest::callTerminate(c.dispatch());
    checks.check(SUCCEEDED(hr) && station.state() == 0,
                 "back at design time, Terminate of a control that has run brings the PLC state to 0",
                 format("0x%08lx, %d", hr, station.state()));
  }
  {
    // Init and Terminate at design time: the held Init goes with Terminate,
    // whatever its value (the member ignores it).
    kwtest::Station station;
    if (!checks.check(station.open(L"design log 2"), "a second station")) return checks.exitCode();
    OleContainer c;
    OleContainer::Options options;
    options.userMode = false;
    HRESULT hr = c.create(L"KW_OCR.OCR", options);
    HWND level = GetDlgItem(c.controlWindow(), kw::win::ids::kCommandLevel);
    if (!checks.check(SUCCEEDED(hr) && level, "a form designer places a second control", format("0x%08lx", hr)))
      return checks.exitCode();
    short number = 7, current = 1;
    BSTR name = SysAllocString(L"Pack");
    kwtest::callInit(c.dispatch(), number, current, name);
    SysFreeString(name);
    hr = kwtest::callTerminate(c.dispatch(), VARIANT_FALSE);
    c.setUserMode(true);
    c.pumpFor(2500);
    checks.check(SUCCEEDED(hr) && windowText(level) == L"Command2" && station.state() != 3 &&
                     GetFileAttributesW(station.logFile.c_str()) == INVALID_FILE_ATTRIBUTES,
                 "Init then Terminate at design time: in run mode the dropped Init does not run",
                 narrow(windowText(level)) + format(", state %d", station.state()));
  }
  {
    // A form designer closing a form: the control goes at design time, and
    // the server hears nothing of it, not even the state 0.
    kwtest::Station station;
    if (!checks.check(station.open(L"design log 3"), "a third station")) return checks.exitCode();
    Microsoft::WRL::ComPtr<IDispatch> simulation = kwtest::createByName(L"VSXServerLib.VSXGlobal");
    const std::wstring before = history(simulation.Get());
    HRESULT hr = E_FAIL;
    {
      OleContainer c;
      OleContainer::Options options;
      options.userMode = false;
      hr = c.create(L"KW_OCR.OCR", options);
      c.pumpFor(500);
      c.close();
    }
    const std::wstring after = history(simulation.Get());
    checks.check(SUCCEEDED(hr) && after == before, "a control destroyed at design time calls nothing on the server",
                 narrow(after.substr(before.size())));
  }
  OleUninitialize();
  return checks.exitCode();
}
