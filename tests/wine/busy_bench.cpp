// The UI thread's busy time with many connected controls on it: N controls
// (16 unless --controls says otherwise), each in a container's frame of the
// one thread, Init called, connected to the stand-in server with the
// station ready; then for --seconds (5) the time spent handling messages
// (everything but waiting for the next one) and the thread's CPU time, in
// milliseconds per second. In --rounds (4) rounds, once with the kit's
// labels sited, once with the labels drawn by the control ([Components]
// IndexLabel naming no class); the medians over the rounds.
//
//   busy_bench [--controls N] [--seconds S] [--rounds R] [--shown-error]
//
// --shown-error: before the window the station reports a fault (status 2)
// and is ready again, so that every control's error line shows the fault.
//
// Prints the figures; exit code 1 when a control does not connect or, with
// the kit's labels, the thread is busy more than 10 ms a second.
#include <windows.h>
#include <ocidl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "check.h"
#include "dispatch.h"
#include "files.h"
#include "plant.h"
#include "testhost/ole_container.h"

using kwtest::format;
using kwtest::OleContainer;

namespace {

kwtest::Checks checks;

long argument(int argc, wchar_t** argv, const wchar_t* name, long fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::wstring(argv[i]) == name) return std::wcstol(argv[i + 1], nullptr, 10);
  return fallback;
}

double seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double threadCpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  auto value = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
  };
  return value(kernel) + value(user);
}

struct Figures {
  bool connected = false;
  double busyMsPerSecond = 0;
  double cpuMsPerSecond = 0;
};

bool allInState(kwtest::Plant& plant, const std::vector<std::wstring>& states, short state) {
  for (const std::wstring& s : states)
    if (plant.plcI2(s) != state) return false;
  return true;
}

Figures measure(kwtest::Plant& plant, long count, long window, bool shownError) {
  Figures f;
  std::vector<std::unique_ptr<OleContainer>> controls;
  std::vector<std::wstring> states;
  for (long i = 1; i <= count; ++i) {
    auto c = std::make_unique<OleContainer>();
    if (FAILED(c->create(L"KW_OCR.OCR", {}))) {
      checks.check(false, format("control %ld is created", i));
      return f;
    }
    short number = 7, current = 1;
    std::wstring name = L"Pack" + std::to_wstring(i);
    BSTR text = SysAllocString(name.c_str());
    kwtest::callInit(c->dispatch(), number, current, text);
    SysFreeString(text);
    states.push_back(L"Ch-1." + name + L"_T_OCR<.m" + name + L"_ocr_zustand7>");
    controls.push_back(std::move(c));
  }
  f.connected = controls.front()->pumpUntil([&] { return allInState(plant, states, 3); }, 30000);
  if (f.connected && shownError) {
    // A station fault that came and went: the error line keeps showing it.
    plant.setStationStatus(2);
    f.connected = controls.front()->pumpUntil([&] { return allInState(plant, states, 52); }, 30000);
    plant.setStationStatus(1);
    f.connected = f.connected && controls.front()->pumpUntil([&] { return allInState(plant, states, 3); }, 30000);
  }
  if (f.connected) {
    // The measured window: messages handled as a container's loop handles them.
    LARGE_INTEGER start, end, before, after;
    double busy = 0;
    const double cpuStart = threadCpuSeconds();
    // Marks the window in a WINEDEBUG=+relay trace, which shows where the time goes.
    OutputDebugStringW(L"busy_bench: the measured window begins");
    std::printf("# measuring\n");
    std::fflush(stdout);
    QueryPerformanceCounter(&start);
    for (;;) {
      MSG msg;
      QueryPerformanceCounter(&before);
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) controls.front()->dispatchMessage(msg);
      QueryPerformanceCounter(&after);
      busy += seconds(before, after);
      if (seconds(start, after) >= static_cast<double>(window)) break;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
    QueryPerformanceCounter(&end);
    OutputDebugStringW(L"busy_bench: the measured window ends");
    const double elapsed = seconds(start, end);
    f.busyMsPerSecond = busy * 1000.0 / elapsed;
    f.cpuMsPerSecond = (threadCpuSeconds() - cpuStart) * 1000.0 / elapsed;
  }
  for (auto& c : controls) {
    kwtest::callTerminate(c->dispatch());
    c->close();
  }
  return f;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const long count = argument(argc, argv, L"--controls", 16);
  const long window = argument(argc, argv, L"--seconds", 5);
  const long rounds = argument(argc, argv, L"--rounds", 4);
  bool shownError = false;
  for (int i = 1; i < argc; ++i) shownError = shownError || std::wstring(argv[i]) == L"--shown-error";
  checks.check(SUCCEEDED(OleInitialize(nullptr)), "OleInitialize");
  const std::wstring bin = kwtest::programFolder();
  const std::wstring ini = bin + L"\\KW_OCR.ini";
  kwtest::Plant plant;
  if (!checks.check(plant.open(L"VSXServerLib.VSXGlobal"), "the simulated server's global object is created"))
    return checks.exitCode();
  plant.setStationStatus(1);

  // The two kinds alternate, the first of a round turning, so that a load
  // that comes and goes falls on both.
  std::vector<double> kitBusy, kitCpu, ownBusy, ownCpu;
  bool connected = true;
  for (long round = 0; round < rounds; ++round) {
    for (int half = 0; half < 2; ++half) {
      const bool kit = (round + half) % 2 == 0;
      WritePrivateProfileStringW(L"Components", L"IndexLabel", kit ? nullptr : L"KwBench.NoLabel", ini.c_str());
      Figures f = measure(plant, count, window, shownError);
      connected = connected && f.connected;
      (kit ? kitBusy : ownBusy).push_back(f.busyMsPerSecond);
      (kit ? kitCpu : ownCpu).push_back(f.cpuMsPerSecond);
      std::printf("# round %ld, %s labels: %.2f ms/s handling messages, %.2f ms/s thread CPU\n", round + 1,
                  kit ? "the kit's" : "the control's own", f.busyMsPerSecond, f.cpuMsPerSecond);
      std::fflush(stdout);
    }
  }
  WritePrivateProfileStringW(L"Components", L"IndexLabel", nullptr, ini.c_str());
  DeleteFileW((bin + L"\\ErrMessage.log").c_str());
  checks.check(connected, format("in every round the %ld controls connect", count));

  std::printf("%ld controls, %ld rounds of %ld s, medians: the kit's labels %.2f ms/s handling messages, %.2f ms/s "
              "thread CPU; the control's own labels %.2f ms/s, %.2f ms/s\n",
              count, rounds, window, median(kitBusy), median(kitCpu), median(ownBusy), median(ownCpu));
  checks.check(median(kitBusy) <= 10.0, "with the kit's labels the thread is busy at most 10 ms a second",
               format("%.2f ms/s", median(kitBusy)));
  OleUninitialize();
  return checks.exitCode();
}
