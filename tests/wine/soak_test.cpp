// The control's whole life, many times over, in Wine's ATL container: each
// lifecycle hosts KW_OCR.OCR (AtlAxCreateControl), calls Init, lets it
// connect to the simulated server and destroys it, with failures of the
// server's operations planned at random (seeded) through the simulation's
// SimFail. At the end no server object may be alive, and the process's GDI
// and USER objects (the control's and the kit's labels') and private bytes
// may be no higher than after the first lifecycles, plus a small margin.
//
//   soak_test [--lifecycles N] [--baseline B] [--seed S] [--faults 0]
//
// The control's timer ticks once a second; 1000 lifecycles at that pace
// would take an hour. The program therefore watches the timers that
// KW_OCR.ocx sets (through its import table) and posts their WM_TIMER
// messages itself, one tick after the other: the same ticks, sooner.
#include <windows.h>
#include <oleauto.h>
#include <psapi.h>

#include <wrl/client.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "check.h"
#include "container.h"
#include "dispatch.h"
#include "imports.h"
#include "plant.h"

using Microsoft::WRL::ComPtr;
using kwtest::format;

namespace {

kwtest::Checks checks;

// ---- What KW_OCR.ocx does with timers, GDI objects and device contexts.

std::set<std::pair<HWND, UINT_PTR>> liveTimers;

using SetTimerFn = UINT_PTR(WINAPI*)(HWND, UINT_PTR, UINT, TIMERPROC);
using KillTimerFn = BOOL(WINAPI*)(HWND, UINT_PTR);

SetTimerFn realSetTimer = SetTimer;
KillTimerFn realKillTimer = KillTimer;

UINT_PTR WINAPI watchSetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  UINT_PTR result = realSetTimer(window, id, elapse, proc);
  if (result && window) liveTimers.insert({window, id});
  return result;
}
BOOL WINAPI watchKillTimer(HWND window, UINT_PTR id) {
  liveTimers.erase({window, id});
  return realKillTimer(window, id);
}
// The file that a ProgID's class is registered with; empty when none.
std::wstring registeredFile(const wchar_t* progId) {
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(progId, &clsid))) return {};
  wchar_t text[40] = {};
  StringFromGUID2(clsid, text, 40);
  std::wstring key = std::wstring(L"CLSID\\") + text + L"\\InprocServer32";
  wchar_t path[MAX_PATH] = {};
  LONG size = sizeof path;
  if (RegQueryValueW(HKEY_CLASSES_ROOT, key.c_str(), path, &size) != ERROR_SUCCESS) return {};
  return path;
}

// Loads the registered KW_OCR.ocx and keeps it loaded, so that every
// lifecycle runs the same watched module.
HMODULE loadWatchedControl(std::wstring& folder) {
  std::wstring path = registeredFile(L"KW_OCR.OCR");
  if (path.empty()) return nullptr;
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) return nullptr;
  folder = path;
  folder = folder.substr(0, folder.find_last_of(L'\\'));
  const kwtest::Import watched[] = {
      {"user32.dll", "SetTimer", reinterpret_cast<void*>(watchSetTimer)},
      {"user32.dll", "KillTimer", reinterpret_cast<void*>(watchKillTimer)},
  };
  // SetTimer must be watched, or no tick comes sooner; the others are
  // watched where the control imports them.
  if (!kwtest::redirectImport(module, watched[0].library, watched[0].function, watched[0].replacement)) return nullptr;
  for (const kwtest::Import& i : watched) kwtest::redirectImport(module, i.library, i.function, i.replacement);
  kwtest::GdiWatch::watch(module);
  return module;
}

// The kit's module, loaded before COM loads it, so that the GDI objects of
// its labels are counted with the control's.
HMODULE loadWatchedKit() {
  std::wstring path = registeredFile(L"HmiLanguageLib.HmiIndex");
  HMODULE module = path.empty() ? nullptr : LoadLibraryW(path.c_str());
  return module && kwtest::GdiWatch::watch(module) ? module : nullptr;
}

// ---- The process's figures.

// Windows counts GDI and USER objects and private bytes itself; Wine's
// GetGuiResources answers 0 and its PrivateUsage is 0. There the figures
// are the GDI objects and device contexts that KW_OCR.ocx holds, the
// windows of this thread and the committed private pages.
struct Figures {
  unsigned long gdi = 0;
  unsigned long user = 0;
  unsigned long long privateBytes = 0;
  const char* gdiSource = "GetGuiResources";
  const char* userSource = "GetGuiResources";
  const char* privateSource = "PrivateUsage";
};

BOOL CALLBACK countChild(HWND, LPARAM count) {
  ++*reinterpret_cast<unsigned long*>(count);
  return TRUE;
}
BOOL CALLBACK countTopLevel(HWND window, LPARAM count) {
  ++*reinterpret_cast<unsigned long*>(count);
  EnumChildWindows(window, countChild, count);
  return TRUE;
}

unsigned long threadWindows() {
  unsigned long count = 0;
  EnumThreadWindows(GetCurrentThreadId(), countTopLevel, reinterpret_cast<LPARAM>(&count));
  // Message-only windows (the control's timer window) are not enumerated.
  for (HWND w = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); w; w = FindWindowExW(HWND_MESSAGE, w, nullptr, nullptr))
    if (GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId()) countTopLevel(w, reinterpret_cast<LPARAM>(&count));
  return count;
}

unsigned long long committedPrivateBytes() {
  unsigned long long total = 0;
  MEMORY_BASIC_INFORMATION info;
  for (BYTE* at = nullptr; VirtualQuery(at, &info, sizeof info) == sizeof info;
       at = static_cast<BYTE*>(info.BaseAddress) + info.RegionSize) {
    if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += info.RegionSize;
    if (static_cast<BYTE*>(info.BaseAddress) + info.RegionSize <= at) break;
  }
  return total;
}

Figures measure() {
  Figures f;
  HANDLE self = GetCurrentProcess();
  f.gdi = GetGuiResources(self, GR_GDIOBJECTS);
  f.user = GetGuiResources(self, GR_USEROBJECTS);
  if (f.gdi == 0) {
    f.gdi = static_cast<unsigned long>(kwtest::GdiWatch::live.size());
    f.gdiSource = "objects of KW_OCR.ocx and HmiLanguage.dll";
  }
  if (f.user == 0) {
    f.user = threadWindows();
    f.userSource = "windows of the thread";
  }
  PROCESS_MEMORY_COUNTERS_EX memory{};
  memory.cb = sizeof memory;
  if (GetProcessMemoryInfo(self, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory))
    f.privateBytes = memory.PrivateUsage;
  if (f.privateBytes == 0) {
    f.privateBytes = committedPrivateBytes();
    f.privateSource = "committed private pages";
  }
  return f;
}

std::string describe(const Figures& f) {
  return format("GDI %lu (%s), USER %lu (%s), private %.1f KiB (%s)", f.gdi, f.gdiSource, f.user, f.userSource,
                f.privateBytes / 1024.0, f.privateSource);
}

// ---- The container.

void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// One tick of every timer the control has set.
void tick() {
  for (auto [window, id] : std::vector<std::pair<HWND, UINT_PTR>>(liveTimers.begin(), liveTimers.end()))
    if (!PostMessageW(window, WM_TIMER, id, 0)) liveTimers.erase({window, id});
  pump();
}

HRESULT callInit(IDispatch* control) {
  short number = 7;
  short current = 1;
  BSTR name = SysAllocString(L"Pack");
  HRESULT hr = kwtest::callInit(control, number, current, name);
  SysFreeString(name);
  return hr;
}

LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

long argument(int argc, wchar_t** argv, const wchar_t* name, long fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::wcscmp(argv[i], name) == 0) return std::wcstol(argv[i + 1], nullptr, 10);
  return fallback;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const long lifecycles = argument(argc, argv, L"--lifecycles", 1000);
  const long baselineAt = argument(argc, argv, L"--baseline", 100);
  const unsigned long seed = static_cast<unsigned long>(argument(argc, argv, L"--seed", 1));
  const bool withFaults = argument(argc, argv, L"--faults", 1) != 0;
  // Ticks one lifecycle may take to connect: the start wait, and a retry
  // after each planned failure.
  const int tickLimit = 100;
  // The margins over the figures after the first lifecycles: none for GDI
  // objects and windows, which a lifecycle gives back in full; 256 KiB of
  // private memory for the heap's growth in steps (64 KiB seen in 900
  // lifecycles), which a loss of 300 bytes a lifecycle exceeds. soak.sh
  // keeps the stand-ins' call histories short (KW_SIM_HISTORY_BYTES): they
  // would otherwise grow by every call, about 2 KB a lifecycle.
  const unsigned long gdiMargin = 0;
  const unsigned long userMargin = 0;
  const unsigned long long privateMargin = 256ull << 10;

  checks.check(SUCCEEDED(OleInitialize(nullptr)), "OleInitialize");
  kwtest::AtlContainer atl;
  if (!checks.check(atl.load(), "atl.dll gives AtlAxWinInit, AtlAxCreateControl, AtlAxGetControl"))
    return checks.exitCode();

  WNDCLASSW wc{};
  wc.lpfnWndProc = frameProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"KwSoakFrame";
  RegisterClassW(&wc);
  HWND frame = CreateWindowExW(0, L"KwSoakFrame", L"KW_OCR soak", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 800, 120,
                               nullptr, nullptr, wc.hInstance, nullptr);
  if (!checks.check(frame != nullptr, "host window created (an X display is there)")) return checks.exitCode();
  ShowWindow(frame, SW_SHOW);

  kwtest::Plant plant;
  if (!checks.check(plant.open(L"VSXServerLib.VSXGlobal"), "the simulated server's global object is created")) return checks.exitCode();
  plant.setStationStatus(1);
  std::wstring controlFolder;
  if (!checks.check(loadWatchedControl(controlFolder) != nullptr, "KW_OCR.ocx is loaded from its registration, its timers watched"))
    return checks.exitCode();
  if (!checks.check(loadWatchedKit() != nullptr, "HmiLanguage.dll is loaded from its registration, its GDI objects watched"))
    return checks.exitCode();

  // A plant's setting: the next connection attempt three ticks after a
  // failed one (the default is 300). Taken away again at the end.
  const std::wstring ini = controlFolder + L"\\KW_OCR.ini";
  WritePrivateProfileStringW(L"General", L"TimerNewConnection", L"3", ini.c_str());

  const wchar_t* operations[] = {L"create-server", L"create-station", L"create-dataaccess", L"Start",
                                 L"Connect",       L"AddVariable",    L"RemoveVariable",    L"ErrorStatus",
                                 L"ValueWithTimeout-get", L"ReadValue", L"WriteValue"};
  const wchar_t* state = L"Ch-1.Pack_T_OCR<.mPack_ocr_zustand7>";
  std::mt19937 random(seed);
  checks.note(format("seed %lu, %ld lifecycles, baseline after %ld", seed, lifecycles, baselineAt));

  Figures baseline;
  long notConnected = 0;
  long faultsPlanned = 0;
  long hostFailures = 0;
  int fewestTicks = tickLimit;
  int mostTicks = 0;
  DWORD started = GetTickCount();
  for (long cycle = 1; cycle <= lifecycles; ++cycle) {
    // Up to two failures, each of one to three calls of an operation.
    std::wstring planned;
    for (int f = static_cast<int>(random() % 3); f > 0 && withFaults; --f) {
      const wchar_t* op = operations[random() % (sizeof operations / sizeof *operations)];
      LONG times = static_cast<LONG>(1 + random() % 3);
      plant.fail(op, times);
      planned += std::wstring(op) + L" x" + std::to_wstring(times) + L" ";
      ++faultsPlanned;
    }
    plant.setPlc(state, kwtest::i4(-1));
    HWND site = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 749, 76, frame,
                                nullptr, wc.hInstance, nullptr);
    {
      ComPtr<IUnknown> container;
      ComPtr<IUnknown> unknown;
      ComPtr<IDispatch> control;
      if (SUCCEEDED(atl.create(L"KW_OCR.OCR", site, nullptr, &container)) && SUCCEEDED(atl.get(site, &unknown)))
        unknown.As(&control);
      if (!control || FAILED(callInit(control.Get()))) {
        ++hostFailures;
      } else {
        int ticks = 0;
        while (plant.plcI2(state) != 3 && ticks < tickLimit) {
          tick();
          ++ticks;
        }
        if (plant.plcI2(state) != 3 && ++notConnected <= 3)
          checks.note(format("lifecycle %ld did not connect: state %ld, planned %ls", cycle, static_cast<long>(plant.plcI2(state)), planned.c_str()));
        if (cycle == 1) checks.note(format("while the first control is hosted: %s", describe(measure()).c_str()));
        fewestTicks = std::min(fewestTicks, ticks);
        mostTicks = std::max(mostTicks, ticks);
      }
    }
    DestroyWindow(site);
    pump();
    for (const wchar_t* op : operations) plant.heal(op);
    if (cycle % 100 == 0 && cycle != baselineAt && cycle != lifecycles) checks.note(format("after %ld lifecycles: %s", cycle, describe(measure()).c_str()));
    if (cycle == baselineAt) {
      baseline = measure();
      checks.note(format("after %ld lifecycles: %s", cycle, describe(baseline).c_str()));
    }
  }
  DWORD took = GetTickCount() - started;
  Figures end = measure();
  checks.note(format("after %ld lifecycles: %s", lifecycles, describe(end).c_str()));
  checks.note(format("%ld failures planned; %d to %d ticks to connect; %lu ms, %.1f ms a lifecycle", faultsPlanned,
                     fewestTicks, mostTicks, took, static_cast<double>(took) / lifecycles));

  checks.check(hostFailures == 0, "every lifecycle hosts the control and calls Init", format("%ld did not", hostFailures));
  checks.check(notConnected == 0, format("every lifecycle connects (PLC state 3) within %d ticks", tickLimit),
               format("%ld did not", notConnected));
  if (withFaults)
    checks.check(faultsPlanned > 0 && mostTicks > fewestTicks, "the planned failures delayed some connections",
                 format("%ld planned, %d to %d ticks", faultsPlanned, fewestTicks, mostTicks));
  checks.check(kwtest::GdiWatch::created > 0, "the GDI objects that KW_OCR.ocx creates are seen",
               format("%lu created", kwtest::GdiWatch::created));
  LONG servers = plant.liveObjects(L"server");
  LONG stations = plant.liveObjects(L"station");
  LONG dataAccess = plant.liveObjects(L"dataaccess");
  checks.check(servers == 0 && stations == 0 && dataAccess == 0, "no server, station or data-access object is alive",
               format("server %ld, station %ld, data access %ld", servers, stations, dataAccess));
  checks.check(end.gdi <= baseline.gdi + gdiMargin, format("GDI objects no more than after %ld lifecycles", baselineAt),
               format("%lu, then %lu", end.gdi, baseline.gdi));
  checks.check(end.user <= baseline.user + userMargin, format("USER objects no more than after %ld lifecycles", baselineAt),
               format("%lu, then %lu", end.user, baseline.user));
  checks.check(end.privateBytes <= baseline.privateBytes + privateMargin,
               format("private bytes no more than after %ld lifecycles plus %llu KiB", baselineAt, privateMargin >> 10),
               format("%llu, then %llu", end.privateBytes, baseline.privateBytes));

  WritePrivateProfileStringW(L"General", L"TimerNewConnection", nullptr, ini.c_str());
  DestroyWindow(frame);
  pump();
  OleUninitialize();
  return checks.exitCode();
}
