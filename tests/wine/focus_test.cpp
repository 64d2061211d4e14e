// The control's focus and keyboard in a container of our own: UI
// activation with OnUIActivate, SetActiveObject and OnFocus; Tab, Shift+Tab
// and the arrows between the control's buttons and out to the container's
// buttons; Enter and Space on a button; the other keys for the container's
// control site, also inside the control's own message loop while the
// log-file button waits for the editor; the verbs that activate in place
// only, UI-deactivation, and a click or the focus arriving from outside.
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

using Microsoft::WRL::ComPtr;
using kwtest::format;
using kwtest::narrow;
using kwtest::OleContainer;
using kwtest::windowText;

namespace {

kwtest::Checks checks;

// The window with the focus by the name the checks use.
std::string focusName(OleContainer& c) {
  HWND focus = GetFocus();
  if (!focus) return "none";
  if (focus == c.before()) return "before";
  if (focus == c.after()) return "after";
  HWND surface = c.controlWindow();
  if (focus == surface) return "surface";
  struct Named {
    int id;
    const char* name;
  };
  for (Named n : {Named{kw::win::ids::kCommandReset, "reset"}, Named{kw::win::ids::kCommandLevel, "level"},
                  Named{kw::win::ids::kCommandLogFile, "logfile"}, Named{kw::win::ids::kCommandTest, "test"}})
    if (surface && focus == GetDlgItem(surface, n.id)) return n.name;
  return "another window";
}

std::string counts(const OleContainer::Log& l) {
  return format("OnFocus(TRUE) %d, OnFocus(FALSE) %d, OnUIActivate %d, OnUIDeactivate %d, SetActiveObject %d/%d null",
                l.onFocusTrue, l.onFocusFalse, l.onUIActivate, l.onUIDeactivate, l.setActiveObject,
                l.setActiveObjectNull);
}

// The program file of the process that owns a window.
std::wstring imageOf(HWND window) {
  DWORD id = 0;
  GetWindowThreadProcessId(window, &id);
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (!process) return L"<cannot open the process>";
  wchar_t path[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  std::wstring image = QueryFullProcessImageNameW(process, 0, path, &size) ? path : L"<no image name>";
  CloseHandle(process);
  return image;
}

// What the timer sees while the log-file button waits for the editor: it
// runs inside the control's own message loop.
struct InsideWait {
  OleContainer* container = nullptr;
  int phase = 0;
  DWORD started = 0;
  std::wstring editorTitle;
  std::wstring editorImage;
  // An inheritable pipe's writing end, closed here once the editor runs: if
  // the editor had inherited it, the pipe would still have a writer.
  HANDLE pipeWriter = nullptr;
  HANDLE pipeReader = nullptr;
  bool pipeBroken = false;
  std::string focusAfterArrow;
  int siteCallsBefore = 0;
  int siteCallsAfter = 0;
  bool done = false;
};
InsideWait inside;

void CALLBACK duringWait(HWND, UINT, UINT_PTR, DWORD) {
  if (inside.done) return;
  OleContainer& c = *inside.container;
  HWND surface = c.controlWindow();
  HWND editor = FindWindowW(L"Notepad", nullptr);
  bool late = GetTickCount() - inside.started >= 60000;
  switch (inside.phase) {
    case 0: {
      if (!editor && !late) return;
      if (editor) {
        inside.editorTitle = windowText(editor);
        inside.editorImage = imageOf(editor);
      }
      // The editor opens its file after showing its window.
      if (inside.editorTitle.find(L".log") == std::wstring::npos && !late) return;
      CloseHandle(inside.pipeWriter);
      inside.pipeWriter = nullptr;
      DWORD available = 0;
      inside.pipeBroken = !PeekNamedPipe(inside.pipeReader, nullptr, 0, nullptr, &available, nullptr) &&
                          GetLastError() == ERROR_BROKEN_PIPE;
      SetFocus(GetDlgItem(surface, kw::win::ids::kCommandLogFile));
      PostMessageW(GetFocus(), WM_KEYDOWN, VK_LEFT, 1);
      inside.phase = 1;
      return;
    }
    case 1:
      inside.focusAfterArrow = focusName(c);
      inside.siteCallsBefore = c.log().siteTranslateAccelerator;
      PostMessageW(GetFocus(), WM_KEYDOWN, VK_F2, 1);
      inside.phase = 2;
      return;
    default:
      inside.siteCallsAfter = c.log().siteTranslateAccelerator;
      if (editor) PostMessageW(editor, WM_CLOSE, 0, 0);
      inside.done = true;
      return;
  }
}

void keyboardInAUiActiveControl(kwtest::Station& station) {
  OleContainer c;
  HRESULT hr = c.create(L"KW_OCR.OCR", {});
  if (!checks.check(SUCCEEDED(hr) && c.controlWindow(), "the container creates the control and UI-activates it",
                    format("0x%08lx", hr)))
    return;
  HWND surface = c.controlWindow();
  HWND reset = GetDlgItem(surface, kw::win::ids::kCommandReset);
  HWND level = GetDlgItem(surface, kw::win::ids::kCommandLevel);
  const OleContainer::Log& log = c.log();
  checks.check(log.onUIActivate == 1 && log.setActiveObject == 1 && log.onFocusTrue == 1 && log.onFocusFalse == 0,
               "OLEIVERB_UIACTIVATE: OnUIActivate, SetActiveObject with the control, OnFocus(TRUE), once each",
               counts(log));
  // The test button is hidden and the reset disabled before the first pass.
  checks.check(focusName(c) == "level", "the focus is on the first enabled visible button", focusName(c));

  short number = 7, current = 1;
  BSTR name = SysAllocString(L"Pack");
  hr = kwtest::callInit(c.dispatch(), number, current, name);
  SysFreeString(name);
  checks.check(SUCCEEDED(hr), "Init(7, 1, \"Pack\")", format("0x%08lx", hr));
  if (!checks.check(c.pumpUntil([&] { return station.state() == 3 && IsWindowEnabled(reset); }, 20000),
                    "the cycle reaches PLC state 3 and enables the reset button", format("%d", station.state())))
    return;

  // From the container's button before the control round through it and back.
  SetFocus(c.before());
  struct Step {
    UINT key;
    bool shift;
    const char* expected;
  };
  const Step steps[] = {
      {VK_TAB, false, "reset"},     {VK_TAB, false, "level"},     {VK_TAB, false, "logfile"},
      {VK_TAB, false, "after"},     {VK_TAB, true, "logfile"},    {VK_TAB, true, "level"},
      {VK_TAB, true, "reset"},      {VK_TAB, true, "before"},     {VK_TAB, false, "reset"},
      {VK_RIGHT, false, "level"},   {VK_DOWN, false, "logfile"},  {VK_RIGHT, false, "reset"},
      {VK_LEFT, false, "logfile"},  {VK_UP, false, "level"},
  };
  std::string path = focusName(c);
  std::string expectedPath = "before";
  for (const Step& s : steps) {
    c.sendKey(s.key, s.shift);
    path += std::string(" ") + (s.shift ? "shift+" : "") + (s.key == VK_TAB ? "tab" : "arrow") + ">" + focusName(c);
    expectedPath += std::string(" ") + (s.shift ? "shift+" : "") + (s.key == VK_TAB ? "tab" : "arrow") + ">" +
                    s.expected;
  }
  checks.check(path == expectedPath, "Tab, Shift+Tab and the arrows move through the buttons and out to the container",
               path);
  // In at the start, out to before, in, out to after, in, out to before, in.
  checks.check(log.onFocusTrue == 4 && log.onFocusFalse == 3,
               "OnFocus(FALSE) each time the focus left the control, OnFocus(TRUE) each time it came back, none inside it",
               counts(log));
  checks.check(log.onUIActivate == 1, "the control stays the active object: no second OnUIActivate", counts(log));

  // Space clicks the level button through the button's own handling.
  int siteCalls = log.siteTranslateAccelerator;
  c.sendKey(VK_SPACE);
  checks.check(windowText(level) == L"1" && station.storedLevel() == 1,
               "Space on the level button steps the level to 1 and stores it", narrow(windowText(level)));
  c.sendKey('A');
  checks.check(log.siteTranslateAccelerator > siteCalls,
               "a key the control does not use goes to IOleControlSite::TranslateAccelerator",
               format("%d calls before, %d after", siteCalls, log.siteTranslateAccelerator));

  // Enter on the reset button is its click: logged, the button disabled,
  // the focus passed on to the next button instead of being lost.
  SetFocus(reset);
  int focusLeft = log.onFocusFalse;
  std::string before = kwtest::readFile(station.logFile);
  c.sendKey(VK_RETURN);
  std::string after = kwtest::readFile(station.logFile);
  checks.check(after.size() > before.size() && after.find("; Reset\r\n", before.size()) != std::string::npos,
               "Enter on the reset button clicks it: the reset is logged");
  checks.check(IsWindowEnabled(reset) == FALSE && focusName(c) == "level" && log.onFocusFalse == focusLeft,
               "the reset disables its button and the focus goes on to the level button, inside the control",
               focusName(c) + ", " + counts(log));
  checks.check(c.pumpUntil([&] { return station.state() == 3; }, 20000), "after the reset the cycle is back at 3",
               format("%d", station.state()));

  // The control's own loop, while the log-file button waits for the editor,
  // gives the keys to the control's navigation and to the container.
  inside.container = &c;
  inside.started = GetTickCount();
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  CreatePipe(&inside.pipeReader, &inside.pipeWriter, &inheritable, 0);
  UINT_PTR timer = SetTimer(nullptr, 0, 250, duringWait);
  SetFocus(GetDlgItem(surface, kw::win::ids::kCommandLogFile));
  c.sendKey(VK_RETURN);
  c.pumpUntil([] { return inside.done; }, 70000);
  KillTimer(nullptr, timer);
  c.pumpFor(200);
  // A 32-bit host's system folder is redirected to the WoW64 one.
  wchar_t system[MAX_PATH] = {};
  wchar_t wow64[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  GetSystemWow64DirectoryW(wow64, MAX_PATH);
  auto isNotepadIn = [&](const wchar_t* folder) {
    return folder[0] && lstrcmpiW(inside.editorImage.c_str(), (std::wstring(folder) + L"\\notepad.exe").c_str()) == 0;
  };
  checks.check(isNotepadIn(system) || (sizeof(void*) == 4 && isNotepadIn(wow64)),
               "the log-file button starts notepad.exe of the system folder", narrow(inside.editorImage));
  checks.check(inside.pipeBroken, "the editor inherits none of the host's handles (an inheritable pipe end)");
  if (inside.pipeWriter) CloseHandle(inside.pipeWriter);
  CloseHandle(inside.pipeReader);
  if (checks.check(inside.editorTitle.find(L"OCR-Pack_7.log") != std::wstring::npos,
                   "Enter on the log-file button opens the log in the editor", narrow(inside.editorTitle))) {
    checks.check(inside.focusAfterArrow == "level", "inside the control's own loop an arrow moves the focus",
                 inside.focusAfterArrow);
    checks.check(inside.siteCallsAfter > inside.siteCallsBefore,
                 "inside the control's own loop another key reaches IOleControlSite::TranslateAccelerator",
                 format("%d calls before, %d after", inside.siteCallsBefore, inside.siteCallsAfter));
  }

  hr = kwtest::callTerminate(c.dispatch());
  checks.check(SUCCEEDED(hr) && station.state() == 0, "Terminate brings the PLC state to 0",
               format("0x%08lx, %d", hr, station.state()));
  int uiDeactivated = log.onUIDeactivate;
  int nulls = log.setActiveObjectNull;
  c.close();
  checks.check(log.onUIDeactivate == uiDeactivated + 1 && log.setActiveObjectNull == nulls + 1,
               "closing the container UI-deactivates the control first", counts(log));
}

void activationVerbs() {
  OleContainer c;
  OleContainer::Options options;
  options.inPlaceOnly = true;
  HRESULT hr = c.create(L"KW_OCR.OCR", options);
  if (!checks.check(SUCCEEDED(hr) && c.controlWindow(), "OLEIVERB_INPLACEACTIVATE activates the control in place",
                    format("0x%08lx", hr)))
    return;
  SetFocus(c.before());
  c.pumpFor(50);
  const OleContainer::Log& log = c.log();
  checks.check(log.onInPlaceActivate == 1 && log.onUIActivate == 0 && log.setActiveObject == 0 &&
                   log.onFocusTrue == 0 && focusName(c) == "before",
               "in place only: no OnUIActivate, no SetActiveObject, the focus stays with the container",
               counts(log) + ", focus " + focusName(c));

  struct Verb {
    LONG verb;
    HRESULT expected;
    const char* what;
  };
  // Each starts from a UI-deactivated control with the focus outside it.
  const Verb verbs[] = {{OLEIVERB_UIACTIVATE, S_OK, "OLEIVERB_UIACTIVATE"},
                        {OLEIVERB_PRIMARY, S_OK, "OLEIVERB_PRIMARY"},
                        {7, OLEOBJ_S_INVALIDVERB, "an unknown positive verb (7), as the primary verb"}};
  for (const Verb& v : verbs) {
    int uiActivated = log.onUIActivate;
    int focused = log.onFocusTrue;
    hr = c.doVerb(v.verb);
    c.pumpFor(30);
    checks.check(hr == v.expected && log.onUIActivate == uiActivated + 1 && log.onFocusTrue == focused + 1 &&
                     focusName(c) == "level",
                 std::string(v.what) + " UI-activates the control and puts the focus on its first button",
                 format("0x%08lx, ", hr) + counts(log) + ", focus " + focusName(c));
    ComPtr<IOleInPlaceObject> inPlace;
    c.control()->QueryInterface(IID_PPV_ARGS(&inPlace));
    int uiDeactivated = log.onUIDeactivate;
    int nulls = log.setActiveObjectNull;
    hr = inPlace ? inPlace->UIDeactivate() : E_NOINTERFACE;
    checks.check(SUCCEEDED(hr) && log.onUIDeactivate == uiDeactivated + 1 && log.setActiveObjectNull == nulls + 1,
                 "UIDeactivate: SetActiveObject(nullptr) and OnUIDeactivate", counts(log));
    SetFocus(c.before());
    c.pumpFor(30);
  }
  hr = c.doVerb(-99);
  checks.check(hr == E_NOTIMPL, "an unknown negative verb is E_NOTIMPL", format("0x%08lx", hr));

  // The focus set on the control's window from outside goes on to its
  // first button and UI-activates it.
  int uiActivated = log.onUIActivate;
  SetFocus(c.controlWindow());
  c.pumpFor(30);
  checks.check(focusName(c) == "level" && log.onUIActivate == uiActivated + 1,
               "the focus arriving in the control's window UI-activates it and goes on to the first button",
               focusName(c) + ", " + counts(log));
  ComPtr<IOleInPlaceObject> inPlace;
  c.control()->QueryInterface(IID_PPV_ARGS(&inPlace));
  if (inPlace) inPlace->UIDeactivate();
  SetFocus(c.before());

  // A click into the control: the mouse activation reaches the surface
  // through the button's default handling.
  uiActivated = log.onUIActivate;
  HWND logFile = GetDlgItem(c.controlWindow(), kw::win::ids::kCommandLogFile);
  SendMessageW(logFile, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(c.frame()), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
  checks.check(log.onUIActivate == uiActivated + 1 && log.setActiveObject > 0,
               "a click into the control (WM_MOUSEACTIVATE) UI-activates it", counts(log));
  int uiDeactivated = log.onUIDeactivate;
  hr = c.doVerb(OLEIVERB_HIDE);
  checks.check(SUCCEEDED(hr) && log.onUIDeactivate == uiDeactivated + 1 && !IsWindowVisible(c.controlWindow()),
               "OLEIVERB_HIDE UI-deactivates the control and hides it", format("0x%08lx, ", hr) + counts(log));
}

// A container that lets go of a UI-active control without Close still
// hears that the activation ended.
void releasedWhileUiActive() {
  OleContainer c;
  HRESULT hr = c.create(L"KW_OCR.OCR", OleContainer::Options{});
  if (!checks.check(SUCCEEDED(hr) && c.controlWindow() && c.log().onUIActivate == 1, "a UI-active control",
                    format("0x%08lx", hr)))
    return;
  const OleContainer::Log& log = c.log();
  int deactivated = log.onInPlaceDeactivate;
  int uiDeactivated = log.onUIDeactivate;
  c.releaseReferences();
  c.pumpFor(30);
  checks.check(log.onUIDeactivate == uiDeactivated + 1 && log.onInPlaceDeactivate == deactivated + 1,
               "released while UI-active without Close: OnUIDeactivate and OnInPlaceDeactivate", counts(log));
}

}  // namespace

// A label whose text length is answered as 2^31-1: the 32-bit control's
// label procedure cannot make its buffer and throws inside WM_PAINT.
WNDPROC labelOriginal = nullptr;
LRESULT CALLBACK hugeTextLength(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETTEXTLENGTH) return 0x7FFFFFFF;
  return CallWindowProcW(labelOriginal, window, message, wParam, lParam);
}

void failingPaint() {
  // In a 64-bit process the buffer would be made (4 GiB): there it is not tried.
  if (sizeof(void*) != 4) return;
  OleContainer c;
  HRESULT hr = c.create(L"KW_OCR.OCR", {});
  HWND label = c.controlWindow() ? GetDlgItem(c.controlWindow(), kw::win::ids::kKommBeschriftung) : nullptr;
  if (!checks.check(SUCCEEDED(hr) && label, "a control to paint", format("0x%08lx", hr))) return;
  labelOriginal = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&hugeTextLength)));
  InvalidateRect(label, nullptr, TRUE);
  UpdateWindow(label);
  RECT pending{};
  bool stillPending = GetUpdateRect(label, &pending, FALSE) != FALSE;
  SetWindowLongPtrW(label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(labelOriginal));
  c.pumpFor(50);
  checks.check(!stillPending && IsWindow(label),
               "a label's paint that throws ends inside the control: the host lives, the paint is ended");
}

int wmain() {
  checks.check(SUCCEEDED(OleInitialize(nullptr)), "OleInitialize");
  {
    kwtest::Station station;
    if (!checks.check(station.open(L"focus log"), "the simulated server's global object is created"))
      return checks.exitCode();
    keyboardInAUiActiveControl(station);
    activationVerbs();
    releasedWhileUiActive();
    failingPaint();
  }
  OleUninitialize();
  return checks.exitCode();
}
