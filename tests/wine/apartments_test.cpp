// Controls in several apartment threads of one process, each in its own
// container with its own message loop: every call of a control's cycle
// comes from the thread that created it, a thread that never pumps stops
// nobody, and a thread that ends takes only its own control and apartment
// with it. The simulated server records the thread of every call it takes.
//
//   A (number 7) and B (8) pump; C (9) creates its control and Init, then
//   waits without pumping. A ends first; B must go on. Then the module-wide
//   states: each apartment's goes on its own thread, an ended one is never
//   called; and LockServer(FALSE) without a lock leaves the DLL unloadable.
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <wrl/client.h>

#include <string>
#include <vector>

#include "check.h"
#include "dispatch.h"
#include "kw_ocr.h"
#include "testhost/ole_container.h"
#include "plant.h"

using Microsoft::WRL::ComPtr;
using kwtest::format;

namespace {

kwtest::Checks checks;

std::wstring stateVariable(short number) {
  return L"Ch-1.Pack_T_OCR<.mPack_ocr_zustand" + std::to_wstring(number) + L">";
}

using CanUnload = HRESULT(STDAPICALLTYPE*)();
HRESULT canUnload() {
  HMODULE m = GetModuleHandleW(L"KW_OCR.ocx");
  auto f = m ? reinterpret_cast<CanUnload>(GetProcAddress(m, "DllCanUnloadNow")) : nullptr;
  return f ? f() : E_FAIL;
}

bool waitFor(HANDLE event, DWORD milliseconds) { return WaitForSingleObject(event, milliseconds) == WAIT_OBJECT_0; }

// One apartment thread and its control. The thread writes the results;
// the main thread reads them after the event that follows them.
struct Worker {
  short number = 0;
  bool pumps = true;
  HANDLE thread = nullptr;
  DWORD id = 0;
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);    // the control is there and Init has run
  HANDLE reached = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // its state is 3, or the time is up
  HANDLE end = CreateEventW(nullptr, TRUE, FALSE, nullptr);      // main: close the control
  HANDLE closed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE next = CreateEventW(nullptr, TRUE, FALSE, nullptr);     // main: ask again (unloadAgain), then end
  bool unloadAgain = false;

  HRESULT created = E_FAIL;
  HRESULT init = E_FAIL;
  bool reachedThree = false;
  HRESULT canUnloadClosed = E_FAIL;
  HRESULT canUnloadAgain = E_FAIL;

  void start() { thread = CreateThread(nullptr, 0, &Worker::main, this, 0, &id); }

  static DWORD WINAPI main(void* self) {
    static_cast<Worker*>(self)->run();
    return 0;
  }

  void run() {
    OleInitialize(nullptr);
    {
      kwtest::Plant plant;
      plant.open(L"VSXServerLib.VSXGlobal");
      kwtest::OleContainer container;
      ComPtr<IDispatch> control;
      if (pumps) {
        created = container.create(L"KW_OCR.OCR", kwtest::OleContainer::Options{});
        control = container.dispatch();
      } else {
        control = kwtest::createByName(L"KW_OCR.OCR");
        created = control ? S_OK : E_FAIL;
      }
      if (control) {
        short n = number, current = 1;
        BSTR name = SysAllocString(L"Pack");
        init = kwtest::callInit(control.Get(), n, current, name);
        SysFreeString(name);
      }
      SetEvent(ready);
      if (pumps) {
        reachedThree = container.pumpUntil([&] { return plant.plcI2(stateVariable(number)) == 3; }, 45000);
        SetEvent(reached);
        container.pumpUntil([&] { return waitFor(end, 0); }, 180000);
        control.Reset();
        container.close();
      } else {
        // Never a message: its timers are due and never run.
        waitFor(end, 180000);
        control.Reset();
      }
      canUnloadClosed = canUnload();
      SetEvent(closed);
      waitFor(next, 180000);
      if (unloadAgain) canUnloadAgain = canUnload();
    }
    OleUninitialize();
  }
};

// The stand-in's record: each line's thread and text.
struct CallLine {
  DWORD thread;
  std::string text;
};
std::vector<CallLine> callThreads(IDispatch* global) {
  VARIANT v;
  VariantInit(&v);
  kwtest::getByName(global, L"SimCallThreads", &v);
  std::vector<CallLine> lines;
  if (v.vt == VT_BSTR && v.bstrVal) {
    std::string text;
    for (const wchar_t* c = v.bstrVal; *c; ++c) text += *c < 128 ? static_cast<char>(*c) : '?';
    std::size_t start = 0;
    for (std::size_t stop; (stop = text.find("\r\n", start)) != std::string::npos; start = stop + 2) {
      std::string line = text.substr(start, stop - start);
      std::size_t tab = line.find('\t');
      if (tab != std::string::npos) lines.push_back({std::stoul(line.substr(0, tab)), line.substr(tab + 1)});
    }
  }
  VariantClear(&v);
  return lines;
}

// A call that names one of control number's variables or its station.
bool ofControl(const CallLine& line, short number) {
  std::string n = std::to_string(number);
  for (const std::string& mark : {"zustand" + n + ">", "read" + n + ">", "send" + n + ">", "Pack_OCR_" + n})
    if (line.text.find(mark) != std::string::npos) return true;
  return false;
}

struct Tally {
  int total = 0;
  int elsewhere = 0;  // on another thread than the control's own
  int stateReads = 0;  // one in every pass
};
Tally tally(const std::vector<CallLine>& lines, short number, DWORD thread) {
  Tally t;
  for (const CallLine& l : lines) {
    if (!ofControl(l, number)) continue;
    ++t.total;
    if (l.thread != thread) ++t.elsewhere;
    if (l.text.rfind("ReadValue", 0) == 0 && l.text.find("zustand") != std::string::npos) ++t.stateReads;
  }
  return t;
}

int lifeEvents(const std::vector<CallLine>& lines, const char* name, DWORD thread) {
  int n = 0;
  for (const CallLine& l : lines)
    if (l.thread == thread && l.text == name) ++n;
  return n;
}

}  // namespace

int wmain() {
  checks.check(SUCCEEDED(OleInitialize(nullptr)), "OleInitialize");
  kwtest::Plant plant;
  if (!checks.check(plant.open(L"VSXServerLib.VSXGlobal"), "the simulated server's global object is created"))
    return checks.exitCode();
  plant.setStationStatus(1);
  for (int n : {7, 8, 9})
    plant.setTemplate(L"Pack_OCR_" + std::to_wstring(n) + L"\\OcrCodeTemplate", L"T11\r\nT12", L"T21");
  ComPtr<IDispatch> record = kwtest::createByName(L"VSXServerLib.VSXGlobal");

  // Never destroyed: a thread that a failed check leaves running still uses its own.
  Worker& a = *new Worker;
  Worker& b = *new Worker;
  Worker& c = *new Worker;
  a.number = 7;
  b.number = 8;
  c.number = 9;
  c.pumps = false;
  // A makes the first timers; C, which never pumps, comes before B.
  for (Worker* w : {&a, &c, &b}) {
    w->start();
    checks.check(waitFor(w->ready, 30000) && SUCCEEDED(w->created) && SUCCEEDED(w->init),
                 format("control %d is created on its own thread and Init returns", w->number),
                 format("created 0x%08lx, Init 0x%08lx", w->created, w->init));
  }
  checks.check(waitFor(a.reached, 60000) && a.reachedThree, "control 7 (thread A) reaches PLC state 3",
               format("%d", plant.plcI2(stateVariable(7))));
  checks.check(waitFor(b.reached, 60000) && b.reachedThree, "control 8 (thread B) reaches PLC state 3",
               format("%d", plant.plcI2(stateVariable(8))));

  auto lines = callThreads(record.Get());
  Tally t7 = tally(lines, 7, a.id), t8 = tally(lines, 8, b.id), t9 = tally(lines, 9, c.id);
  checks.check(t7.total > 0 && t7.elsewhere == 0, "every call of control 7's passes comes from thread A",
               format("%d calls, %d from another thread", t7.total, t7.elsewhere));
  checks.check(t8.total > 0 && t8.elsewhere == 0, "every call of control 8's passes comes from thread B",
               format("%d calls, %d from another thread", t8.total, t8.elsewhere));
  checks.check(t9.total > 0 && t9.elsewhere == 0, "control 9's calls (Init's pass) come from thread C only",
               format("%d calls, %d from another thread", t9.total, t9.elsewhere));

  // A ends: its container closes, its apartment and its thread go.
  SetEvent(a.end);
  checks.check(waitFor(a.closed, 30000), "thread A closes its container");
  SetEvent(a.next);
  checks.check(waitFor(a.thread, 30000), "thread A ends");
  checks.check(plant.plcI2(stateVariable(7)) == 0, "control 7's teardown wrote the state 0",
               format("%d", plant.plcI2(stateVariable(7))));
  // A pass reads the PLC's copy of the state: one a second.
  Tally before = tally(callThreads(record.Get()), 8, b.id);
  Tally after = before;
  for (DWORD start = GetTickCount(); after.stateReads - before.stateReads < 3 && GetTickCount() - start < 15000;) {
    Sleep(250);
    lines = callThreads(record.Get());
    after = tally(lines, 8, b.id);
  }
  checks.check(after.stateReads - before.stateReads >= 3 && after.elsewhere == 0,
               "control 8 goes on ticking on thread B after thread A has ended",
               format("%d passes in 15 s, %d calls from another thread", after.stateReads - before.stateReads,
                      after.elsewhere));
  checks.check(plant.plcI2(stateVariable(8)) == 3, "control 8's state is still 3",
               format("%d", plant.plcI2(stateVariable(8))));
  Tally t9later = tally(lines, 9, c.id);
  checks.check(t9later.total == t9.total && plant.plcI2(stateVariable(9)) != 3,
               "control 9, on a thread that never pumps, has had no pass since Init's",
               format("%d calls, then %d; state %d", t9.total, t9later.total, plant.plcI2(stateVariable(9))));

  // The module-wide states: each goes on its own thread, at DllCanUnloadNow.
  SetEvent(c.end);
  checks.check(waitFor(c.closed, 30000), "thread C lets go of its control");
  checks.check(c.canUnloadClosed == S_FALSE, "with control 8 alive, DllCanUnloadNow answers S_FALSE on thread C",
               format("0x%08lx", c.canUnloadClosed));
  SetEvent(b.end);
  checks.check(waitFor(b.closed, 30000), "thread B closes its container");
  checks.check(b.canUnloadClosed == S_FALSE,
               "with no control left but thread C's state holding its global object, B's DllCanUnloadNow is S_FALSE",
               format("0x%08lx", b.canUnloadClosed));
  checks.check(canUnload() == S_FALSE, "so is the main thread's, which has no state of its own");
  c.unloadAgain = true;
  SetEvent(c.next);
  SetEvent(b.next);
  checks.check(waitFor(c.thread, 30000) && waitFor(b.thread, 30000), "threads B and C end");
  checks.check(c.canUnloadAgain == S_OK,
               "once C asks in its own apartment, DllCanUnloadNow answers S_OK (A's state went with its thread)",
               format("0x%08lx", c.canUnloadAgain));
  checks.check(plant.plcI2(stateVariable(9)) == 0, "control 9's teardown wrote the state 0",
               format("%d", plant.plcI2(stateVariable(9))));

  // Each thread made two global objects: its own view of the plant and its
  // state's. A's state was never released (its apartment had gone), B's and
  // C's were, each on its own thread; nobody released another's.
  lines = callThreads(record.Get());
  struct Expected {
    const char* thread;
    DWORD id;
    int created;
    int released;
  };
  for (const Expected& e : {Expected{"A", a.id, 2, 1}, Expected{"B", b.id, 2, 2}, Expected{"C", c.id, 2, 2}}) {
    int created = lifeEvents(lines, "create-global", e.id);
    int released = lifeEvents(lines, "release-global", e.id);
    checks.check(created == e.created && released == e.released,
                 format("thread %s created %d global objects and released %d", e.thread, e.created, e.released),
                 format("created %d, released %d", created, released));
  }

  // A client's LockServer(FALSE) without a lock is ignored.
  ComPtr<IClassFactory> factory;
  HRESULT hr = CoGetClassObject(CLSID_OCR, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                reinterpret_cast<void**>(factory.GetAddressOf()));
  if (checks.check(SUCCEEDED(hr), "the class object of KW_OCR.OCR", format("0x%08lx", hr))) {
    factory->LockServer(FALSE);
    factory->LockServer(FALSE);
    factory->LockServer(TRUE);
    factory.Reset();
    checks.check(canUnload() == S_FALSE, "after two unmatched unlocks and a lock, the lock holds the DLL");
    CoGetClassObject(CLSID_OCR, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                     reinterpret_cast<void**>(factory.GetAddressOf()));
    if (factory) factory->LockServer(FALSE);
    factory.Reset();
    checks.check(canUnload() == S_OK, "its unlock lets DllCanUnloadNow answer S_OK");
  }

  record.Reset();
  OleUninitialize();
  return checks.exitCode();
}
