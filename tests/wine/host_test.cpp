// Places KW_OCR.OCR in Wine's ATL container (AtlAxCreateControl) inside a
// window, calls Init by name and lets the message loop run the control,
// watching the simulated variable server through its global object:
//
//   host_test            the PLC state variable reaches 3 with the station
//                        ready, a read request is served, a send is taken
//                        over, Terminate brings the state back to 0
//   host_test --missing-server
//                        (no variable server, or none that the connection
//                        step can use) the surface shows error 4, the host
//                        lives on and shuts down cleanly
//   --screenshot FILE    saves the hosted control as a PNG
//   --global PROGID, --selector PROGID
//                        the stand-ins' global object and language selector,
//                        reached by member name (default: the usual set)
#include <windows.h>
#include <cguid.h>
#include <ocidl.h>
#include <oleauto.h>

#include <wrl/client.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "check.h"
#include "container.h"
#include "dispatch.h"
#include "files.h"
#include "kw_ocr.h"
#include "plant.h"
#include "testhost/png.h"
#include "testhost/screenshot.h"
#include "surface/control_ids.h"

using Microsoft::WRL::ComPtr;
using kwtest::format;
using kwtest::getByName;
using kwtest::Plant;
using kwtest::putByName;
using kwtest::callInit;
using kwtest::callTerminate;
using kwtest::programFolder;
using kwtest::readFile;

namespace {

// Collects the result of each check. check() also hands its condition back, which lets wmain leave
// early with exitCode() where a later step would have nothing to work on.
kwtest::Checks checks;

std::string narrow(const std::wstring& w) {
  std::string out;
  for (wchar_t c : w) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

// Reads a child control's text by its id. A missing child gives a marker text instead of an empty
// string, so that a failed check shows which of the two it was. Text beyond 511 characters is cut.
std::wstring childText(HWND parent, int id) {
  HWND child = GetDlgItem(parent, id);
  if (!child) return L"<no window>";
  wchar_t text[512] = {};
  GetWindowTextW(child, text, 512);
  return text;
}

// Runs the thread's message loop until done() or the time is up.
bool pumpUntil(const std::function<bool()>& done, DWORD milliseconds) {
  // The queue is emptied before done() is asked, so the condition sees the effects of messages
  // already waiting, and it is asked at least once even with a time of 0. The unsigned difference
  // of the tick counts stays right when the counter wraps.
  DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) return true;
    if (GetTickCount() - start > milliseconds) return false;
    // Sleeps until a message arrives, but 20 ms at most: done() may depend on values that change
    // without a message to this thread.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

// Lets the control's timers and window messages run for a fixed time. The condition never holds,
// so the time limit is what ends the loop.
void pumpFor(DWORD milliseconds) {
  pumpUntil([] { return false; }, milliseconds);
}

// Gives a value's type number and, where it converts to text, the text: a VT_I4 of 1140 becomes vt
// 3 "1140". The conversion goes into a second variant, so the caller's value stays as it is. That
// variant is initialised first because VariantClear runs even after a failed conversion.
std::string describe(const VARIANT& v) {
  VARIANT text;
  VariantInit(&text);
  std::string out = format("vt %d", v.vt);
  if (SUCCEEDED(VariantChangeType(&text, const_cast<VARIANT*>(&v), 0, VT_BSTR)))
    out += " \"" + narrow(text.bstrVal ? text.bstrVal : L"") + "\"";
  VariantClear(&text);
  return out;
}

// Posts no quit message on WM_DESTROY: the loops here end by condition or time, and wmain goes on
// pumping and checking after the frame is destroyed.
LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) return 0;
  return DefWindowProcW(window, message, wParam, lParam);
}

// Captures the client area only, without the window's frame. An empty pixel buffer counts as a
// failure and then no PNG is written.
bool saveScreenshot(HWND window, const std::string& path) {
  RECT r;
  GetClientRect(window, &r);
  HDC source = GetDC(window);
  std::vector<unsigned char> rgb = kwtest::capturePixels(source, 0, 0, r.right - r.left, r.bottom - r.top);
  ReleaseDC(window, source);
  return !rgb.empty() && kwtest::writePng(path, r.right - r.left, r.bottom - r.top, rgb);
}

// Takes client coordinates in pixels. A point outside the clipping area gives CLR_INVALID, which
// equals no RGB value, so a colour check on it fails. COLORREF keeps red in the low byte: pure red
// prints as 0x0000ff.
COLORREF pixelAt(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return c;
}

// Closes the editor that the log-file button starts, from a thread timer
// that runs inside the control's wait for it.
struct EditorCloser {
  // The last title read from the editor window; it stays empty if no window was found.
  std::wstring seenTitle;
  // Tick count from which the minute in closeEditor is measured; it has to be set before the timer
  // starts.
  DWORD started = 0;
  // True once the editor was asked to close or the wait for it was given up. It does not say that
  // the editor has already ended.
  bool closed = false;
};
// Shared by wmain and the timer callback without a lock, since both run on the same thread.
EditorCloser closer;

// Called every 250 ms until it is done. Without an editor window, or with one whose title has no
// log name yet, it returns and tries again at the next tick. After a minute it takes what is
// there: it closes the window whatever its title, or ends without one.
void CALLBACK closeEditor(HWND, UINT, UINT_PTR, DWORD) {
  // Ticks that follow the close request must not overwrite the title that wmain checks.
  if (closer.closed) return;
  HWND editor = FindWindowW(L"Notepad", nullptr);
  // Given up after a minute, so that the test ends even without an editor window.
  bool late = GetTickCount() - closer.started >= 60000;
  if (!editor && !late) return;
  if (editor) {
    wchar_t title[512] = {};
    GetWindowTextW(editor, title, 512);
    closer.seenTitle = title;
    // The editor shows its window before it has opened the file (its title is
    // "Untitled" then): on a busy machine the file's name comes later.
    if (closer.seenTitle.find(L".log") == std::wstring::npos && !late) return;
    // Posted, not sent: the callback must not block on a window of another process.
    PostMessageW(editor, WM_CLOSE, 0, 0);
  }
  closer.closed = true;
}

}  // namespace

// Both modes share the way through hosting and Init and the release at the end; between them, one
// branch checks the error display and the other the full exchange with the server. Steps that
// later ones depend on return at once when they fail, the others only record their result.
int wmain(int argc, wchar_t** argv) {
  bool missingServer = false;
  std::wstring globalProgId = L"VSXServerLib.VSXGlobal";
  std::wstring selectorProgId = L"HmiLanguageLib.HmiLangSelect";
  std::string screenshot;
  // Options may come in any order. One that takes a value is passed over when it is the last
  // argument, and unknown arguments are ignored.
  for (int i = 1; i < argc; ++i) {
    if (std::wcscmp(argv[i], L"--missing-server") == 0) missingServer = true;
    if (std::wcscmp(argv[i], L"--global") == 0 && i + 1 < argc) globalProgId = argv[++i];
    if (std::wcscmp(argv[i], L"--selector") == 0 && i + 1 < argc) selectorProgId = argv[++i];
    if (std::wcscmp(argv[i], L"--screenshot") == 0 && i + 1 < argc) screenshot = narrow(argv[++i]);
  }

  // OLE, not just COM, has to be initialised on this thread, because the control is activated in
  // place and needs a single-threaded apartment with a message loop.
  checks.check(SUCCEEDED(OleInitialize(nullptr)), "OleInitialize");

  kwtest::AtlContainer atl;
  if (!checks.check(atl.load(), "atl.dll gives AtlAxWinInit, AtlAxCreateControl, AtlAxGetControl"))
    return checks.exitCode();

  WNDCLASSW wc{};
  wc.lpfnWndProc = frameProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"KwHostFrame";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  RegisterClassW(&wc);
  // The control's natural size at 96 dpi: 11235 x 1140 twips.
  const int width = MulDiv(11235, 96, 1440);
  // A twip is 1/1440 inch, so 96 dpi gives 15 twips per pixel: the control is 749 x 76 pixels.
  const int height = MulDiv(1140, 96, 1440);
  // AdjustWindowRect enlarges the rectangle so that the client area keeps the control's size. Its
  // left and top become negative, which is why the window's size is taken as right minus left and
  // bottom minus top.
  RECT frameRect{0, 0, width, height};
  AdjustWindowRect(&frameRect, WS_OVERLAPPEDWINDOW, FALSE);
  HWND frame = CreateWindowExW(0, L"KwHostFrame", L"KW_OCR host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                               frameRect.right - frameRect.left, frameRect.bottom - frameRect.top, nullptr, nullptr,
                               wc.hInstance, nullptr);
  // This child fills the frame's client area and becomes the control's container. Clipping
  // children in both windows keeps them from painting over the control, whose pixels are checked
  // later.
  HWND site = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width, height, frame,
                              nullptr, wc.hInstance, nullptr);
  if (!checks.check(frame && site, "host windows created (an X display is there)")) return checks.exitCode();
  ShowWindow(frame, SW_SHOW);
  UpdateWindow(frame);

  Plant plant;
  // Stays false without a server, which also skips the last check of the state variable after the
  // frame is gone.
  bool plantOpen = false;
  if (!missingServer) {
    plantOpen = checks.check(plant.open(globalProgId.c_str()),
                             "the simulated server's global object " + narrow(globalProgId) + " is created");
    if (!plantOpen) return checks.exitCode();
    // Station status and template are in place before the control exists, so its first connection
    // already finds them. Block 2 gets only two lines, to test how a missing third line is passed
    // on.
    plant.setStationStatus(1);
    plant.setTemplate(L"Pack_OCR_7\\OcrCodeTemplate", L"T11\r\nT12\r\nT13", L"T21\r\nT22");
  }

  ComPtr<IUnknown> container;
  HRESULT hr = atl.create(L"KW_OCR.OCR", site, nullptr, &container);
  if (!checks.check(SUCCEEDED(hr), "AtlAxCreateControl(\"KW_OCR.OCR\") hosts the control", format("0x%08lx", hr)))
    return checks.exitCode();
  // The control is asked for only if the container handed something out. If either step fails, the
  // pointer stays null and the check below stops the test.
  ComPtr<IUnknown> unknown;
  hr = atl.get(site, &unknown);
  ComPtr<IDispatch> control;
  if (SUCCEEDED(hr)) unknown.As(&control);
  if (!checks.check(control != nullptr, "AtlAxGetControl gives the control's IDispatch", format("0x%08lx", hr)))
    return checks.exitCode();

  // Searches only the direct children of the site. Finding the surface before Init shows that
  // creating the control was enough to activate it.
  HWND surface = FindWindowExW(site, nullptr, kw::win::ids::kSurfaceClass, nullptr);
  if (!checks.check(surface != nullptr, "the control is active in place: its surface is a child window of the site"))
    return checks.exitCode();
  RECT sr;
  GetClientRect(surface, &sr);
  checks.check(sr.right == width && sr.bottom == height, "the surface window is 11235 x 1140 twips",
               format("%ld x %ld pixels", sr.right, sr.bottom));
  checks.check(IsWindowVisible(surface) != FALSE, "the surface window is visible");

  VARIANT hoehe;
  VariantInit(&hoehe);
  hr = getByName(control.Get(), L"AbsoluteHoehe", &hoehe);
  checks.check(SUCCEEDED(hr) && hoehe.vt == VT_I4 && hoehe.lVal == 0, "AbsoluteHoehe before Init is 0",
               format("0x%08lx, %s", hr, describe(hoehe).c_str()));

  // Settings beside the library: a log folder whose name has a blank.
  const std::wstring bin = programFolder();
  // The INI file has to be written before Init, which is expected to log into the folder named
  // there. The old log is deleted so that the start lines found later come from this run. A folder
  // left from an earlier run does no harm, as the result of creating it is not looked at.
  const std::wstring ini = bin + L"\\KW_OCR.ini";
  const std::wstring logFolder = bin + L"\\log folder";
  const std::wstring logFile = logFolder + L"\\OCR-Pack_7.log";
  if (!missingServer) {
    CreateDirectoryW(logFolder.c_str(), nullptr);
    DeleteFileW(logFile.c_str());
    WritePrivateProfileStringW(L"General", L"LogfilePath", logFolder.c_str(), ini.c_str());
    WritePrivateProfileStringW(L"General", L"LogfileLevel", L"0", ini.c_str());
  }

  short number = 7;
  short current = 1;
  BSTR name = SysAllocString(L"Pack");
  // The name is a BSTR owned by this function: it is compared after the call, to show that Init
  // left it alone, and only then freed.
  hr = callInit(control.Get(), number, current, name);
  checks.check(SUCCEEDED(hr), "Init(7, 1, \"Pack\") = True by name", format("0x%08lx", hr));
  checks.check(number == 7 && current == 1 && std::wcscmp(name, L"Pack") == 0, "Init leaves its arguments unchanged");
  SysFreeString(name);

  // Empties the variant again, so that the value read before Init cannot stand in for a failed
  // second read. A VT_I4 owns no memory, so nothing has to be cleared.
  VariantInit(&hoehe);
  getByName(control.Get(), L"AbsoluteHoehe", &hoehe);
  checks.check(hoehe.vt == VT_I4 && hoehe.lVal == 1140, "AbsoluteHoehe after Init is the control's height 1140",
               describe(hoehe));
  // rfind with position 0 is a test for a prefix; the title after the dash depends on the language
  // and is checked further down.
  checks.check(childText(surface, kw::win::ids::kUeberschrift).rfind(L"Pack_OCR_7 - ", 0) == 0,
               "the header shows the station name and the title",
               narrow(childText(surface, kw::win::ids::kUeberschrift)));
  checks.check(childText(surface, kw::win::ids::kCommandLevel) == L"0", "the level button shows the log level 0",
               narrow(childText(surface, kw::win::ids::kCommandLevel)));

  // The 7 at the end of these names is the station number given to Init. Text variables add block
  // and line, both counted from 1: textVar(1, 2) gives Ch-1.Pack_T_OCR<.mPack_ocr_text7_12>.
  const std::wstring state = L"Ch-1.Pack_T_OCR<.mPack_ocr_zustand7>";
  const std::wstring sendFlag = L"Ch-1.Pack_T_OCR<.mPack_ocr_send7>";
  const std::wstring readRequest = L"Ch-1.Pack_T_OCR<.mPack_ocr_read7>";
  auto textVar = [](int block, int line) {
    return L"Ch-1.Pack_T_OCR<.mPack_ocr_text7_" + std::to_wstring(block) + std::to_wstring(line) + L">";
  };

  if (!missingServer)
    checks.check(readFile(logFile).find("######################## START #########################") != std::string::npos,
                 "Init writes its start lines to the log in the folder from the INI file");

  if (missingServer) {
    // Connection attempt after the start wait of about three ticks.
    bool shown = pumpUntil([&] { return childText(surface, kw::win::ids::kFehlerText).find(L"#4") != std::wstring::npos; },
                           15000);
    checks.check(shown, "with no variable server the error line shows error 4",
                 narrow(childText(surface, kw::win::ids::kFehlerText)));
    checks.check(IsWindow(surface) && IsWindow(frame), "the host and the surface live on");
    // The error line was logged: the log-file button, in the graphical style, shows red.
    pumpFor(300);
    // In pixels this is the point (669, 58) of the surface.
    COLORREF button = pixelAt(surface, MulDiv(9975 + 60, 96, 1440), MulDiv(675 + 195, 96, 1440));
    checks.check(button == RGB(255, 0, 0), "the log-file button shows its red back colour", format("0x%06lx", button));
    pumpFor(1500);
    checks.check(IsWindow(surface) != FALSE, "further ticks without a server do not end the host");
    hr = callTerminate(control.Get());
    checks.check(SUCCEEDED(hr), "Terminate = True without a server returns normally", format("0x%08lx", hr));
  } else {
    // Connecting takes several turns of the control's cycle, which run only while this loop
    // dispatches messages.
    bool ready = pumpUntil([&] { return plant.plcI2(state) == 3; }, 20000);
    checks.check(ready, "the PLC state variable reaches 3 (connected, station ready)",
                 format("%d", plant.plcI2(state)));
    // Exactly one of each: a second object would mean that a repeated connection step had kept the
    // earlier one.
    checks.check(plant.liveObjects(L"station") == 1 && plant.liveObjects(L"dataaccess") == 1,
                 "one station and one data-access object are held",
                 format("station %ld, data access %ld", plant.liveObjects(L"station"), plant.liveObjects(L"dataaccess")));
    // The point is (12, 40) in pixels, as the second call spells out.
    checks.check(pixelAt(surface, MulDiv(45 + 135, 96, 1440), MulDiv(465 + 135, 96, 1440)) == RGB(0, 128, 0),
                 "the indicator is a green circle", format("0x%06lx", pixelAt(surface, 12, 40)));
    checks.check(!childText(surface, kw::win::ids::kKommText).empty(), "the communication line shows text",
                 narrow(childText(surface, kw::win::ids::kKommText)));

    // The PLC asks for the template.
    plant.setPlcI2(sendFlag, 0);
    // A request flag is raised with -1, and the control answers by setting it back to 0, which is
    // what the wait looks for.
    plant.setPlcI2(readRequest, -1);
    bool served = pumpUntil([&] { return plant.plcI2(readRequest) == 0; }, 10000);
    checks.check(served, "the read request is served and cleared", format("%d", plant.plcI2(readRequest)));
    // The lines of the template set at the start. Block 2 had two, so its third PLC text must
    // arrive as an empty string. The loops count from 1 like the variable names, hence the minus 1
    // in the array indexes.
    const wchar_t* expected[2][3] = {{L"T11", L"T12", L"T13"}, {L"T21", L"T22", L""}};
    for (int b = 1; b <= 2; ++b)
      for (int l = 1; l <= 3; ++l)
        checks.check(plant.plcText(textVar(b, l)) == expected[b - 1][l - 1],
                     format("the PLC text of block %d line %d is the template's line", b, l),
                     narrow(plant.plcText(textVar(b, l))));

    // The PLC offers six lines.
    for (int b = 1; b <= 2; ++b)
      for (int l = 1; l <= 3; ++l) plant.setPlcText(textVar(b, l), L"S" + std::to_wstring(b) + std::to_wstring(l));
    // The flag goes up only after all six lines are written, as it tells the control that they can
    // be taken over.
    plant.setPlcI2(sendFlag, -1);
    bool taken = pumpUntil([&] { return plant.plcI2(sendFlag) == 0; }, 10000);
    checks.check(taken, "the send is taken over and the send flag cleared", format("%d", plant.plcI2(sendFlag)));
    // The template's blocks are counted from 0 here, so block 0 holds the texts of textVar(1, 1)
    // to textVar(1, 3), joined by CR LF.
    checks.check(plant.templateBlock(L"Pack_OCR_7\\OcrCodeTemplate", 0) == L"S11\r\nS12\r\nS13",
                 "block 1 of the server's template holds the PLC's lines",
                 narrow(plant.templateBlock(L"Pack_OCR_7\\OcrCodeTemplate", 0)));
    checks.check(plant.templateBlock(L"Pack_OCR_7\\OcrCodeTemplate", 1) == L"S21\r\nS22\r\nS23",
                 "block 2 of the server's template holds the PLC's lines",
                 narrow(plant.templateBlock(L"Pack_OCR_7\\OcrCodeTemplate", 1)));
    pumpFor(1200);
    checks.check(plant.plcI2(state) == 3, "the state is still 3 after the transfers", format("%d", plant.plcI2(state)));

    // A Notify of the registered template reaches the control and changes nothing.
    std::wstring kommBefore = childText(surface, kw::win::ids::kKommText);
    // Returns the number of sinks reached. One is the only good answer: 0 would mean that the
    // control is not registered, 2 that it is registered twice.
    long reached = plant.notify(L"Pack_OCR_7\\OcrCodeTemplate");
    pumpFor(100);
    checks.check(reached == 1, "the server's Notify reaches the control's sink", format("%ld sinks", reached));
    checks.check(childText(surface, kw::win::ids::kKommText) == kommBefore, "the Notify changes nothing on the surface");

    // The operator switches the kit to English (2) and back.
    {
      ComPtr<IDispatch> selector = kwtest::createByName(selectorProgId.c_str());
      VARIANT language;
      VariantInit(&language);
      language.vt = VT_I4;
      language.lVal = 2;
      // If the selector could not be created, an error code takes the place of the call and the
      // check below fails without touching a null pointer.
      hr = selector ? putByName(selector.Get(), L"CurrentLanguage", {language}) : E_NOINTERFACE;
      pumpFor(100);
      checks.check(SUCCEEDED(hr) && childText(surface, kw::win::ids::kUeberschrift) == L"Pack_OCR_7 - OCR station",
                   "a language change re-renders the header at once",
                   narrow(childText(surface, kw::win::ids::kUeberschrift)));
      checks.check(childText(surface, kw::win::ids::kKommBeschriftung) == L"Communication",
                   "the captions follow the kit's language",
                   narrow(childText(surface, kw::win::ids::kKommBeschriftung)));
      language.lVal = 1;
      if (selector) putByName(selector.Get(), L"CurrentLanguage", {language});
      pumpFor(100);
      checks.check(childText(surface, kw::win::ids::kUeberschrift) == L"Pack_OCR_7 - OCR-Station",
                   "and back in German", narrow(childText(surface, kw::win::ids::kUeberschrift)));
    }

    // The level button steps the level and stores it through the private-profile functions.
    HWND level = GetDlgItem(surface, kw::win::ids::kCommandLevel);
    std::wstring captions;
    std::wstring stored;
    for (int click = 0; click < 3; ++click) {
      // SendMessage returns after the click has been handled, so caption and INI file can be read
      // at once. From level 0 the clicks give 1, 2 and 0, collected as "120". A missing key would
      // read as -1, which is appended as a large unsigned number and cannot match.
      SendMessageW(level, BM_CLICK, 0, 0);
      captions += childText(surface, kw::win::ids::kCommandLevel);
      stored += std::to_wstring(GetPrivateProfileIntW(L"General", L"LogfileLevel", -1, ini.c_str()));
    }
    checks.check(captions == L"120", "three clicks on the level button show 1, 2, 0", narrow(captions));
    checks.check(stored == L"120", "each click stores the level under LogfileLevel in the INI file", narrow(stored));

    // The log-file button opens the log in the editor and waits for it, while
    // the cycle goes on; the editor gets the log's name, blank and all.
    long statusCallsBefore = plant.callCount(L"ErrorStatus");
    closer.started = GetTickCount();
    // With no window the timer belongs to the thread, and its callback is called from whichever
    // message loop dispatches on it, the control's own wait included. The returned id is needed to
    // stop it.
    UINT_PTR closing = SetTimer(nullptr, 0, 250, closeEditor);
    DWORD clickStart = GetTickCount();
    PostMessageW(GetDlgItem(surface, kw::win::ids::kCommandLogFile), BM_CLICK, 0, 0);
    // The click runs inside this loop's dispatch and returns when the editor is closed.
    pumpUntil([&] { return closer.closed; }, 70000);
    pumpFor(200);
    KillTimer(nullptr, closing);
    // Covers the whole time from the click to the end of the pumping; it serves only the text of
    // the check below.
    DWORD waited = GetTickCount() - clickStart;
    checks.check(closer.seenTitle.find(L"OCR-Pack_7.log") != std::wstring::npos,
                 "the log-file button opens the log in the editor", narrow(closer.seenTitle));
    // The count was taken before the click, so a rise shows that the server was still being asked
    // while the click had not yet returned.
    checks.check(plant.callCount(L"ErrorStatus") > statusCallsBefore,
                 "the cycle ran on while the control waited for the editor",
                 format("%ld calls of ErrorStatus in %lu ms", plant.callCount(L"ErrorStatus") - statusCallsBefore, waited));

    // The reset drops the connection and the cycle builds it up again.
    HWND reset = GetDlgItem(surface, kw::win::ids::kCommandReset);
    checks.check(IsWindowEnabled(reset) != FALSE, "the reset button is enabled once the start step has run");
    // Sent, so the reset is complete on return. State 0 and the disabled button are checked before
    // messages are pumped again, because the cycle would soon bring the state back to 3.
    SendMessageW(reset, BM_CLICK, 0, 0);
    checks.check(plant.plcI2(state) == 0 && IsWindowEnabled(reset) == FALSE,
                 "a reset writes state 0 and disables the reset button", format("%d", plant.plcI2(state)));
    bool again = pumpUntil([&] { return plant.plcI2(state) == 3; }, 20000);
    // A station count of 1 also shows that the reset released the old station object before a new
    // one was made.
    checks.check(again && plant.liveObjects(L"station") == 1,
                 "after the reset the cycle connects again and the PLC sees 3", format("%d", plant.plcI2(state)));
    checks.check(readFile(logFile).find("S; ") != std::string::npos && readFile(logFile).find("; Reset\r\n") != std::string::npos,
                 "the reset is logged");

    if (!screenshot.empty()) {
      // Repaints the frame and its children at once, so that the capture does not show stale
      // areas.
      RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      pumpFor(300);
      checks.check(saveScreenshot(site, screenshot), "the screenshot is saved as " + screenshot);
    }

    hr = callTerminate(control.Get());
    checks.check(SUCCEEDED(hr), "Terminate = True by name", format("0x%08lx", hr));
    checks.check(plant.plcI2(state) == 0, "after Terminate the PLC state variable is 0", format("%d", plant.plcI2(state)));
    checks.check(plant.liveObjects(L"station") == 0 && plant.liveObjects(L"dataaccess") == 0 &&
                     plant.liveObjects(L"server") == 0,
                 "after Terminate the server objects are released");
    // 9 is a marker that differs from the 0 and 3 checked so far: if a tick still ran after
    // Terminate and wrote the state, the marker would be gone after the 2.5 seconds.
    plant.setPlcI2(state, 9);
    pumpFor(2500);
    checks.check(plant.plcI2(state) == 9, "after Terminate no tick writes the state again", format("%d", plant.plcI2(state)));
  }

  // The container lets go of the control with its window.
  control.Reset();
  // All three references are dropped before the frame goes, so that none of them keeps the control
  // alive past its window. Left to their destructors, they would be released only after
  // OleUninitialize.
  unknown.Reset();
  container.Reset();
  DestroyWindow(frame);
  pumpFor(200);
  // The variable still held the marker 9, so a 0 here can only have been written while the control
  // was being destroyed.
  if (plantOpen) checks.check(plant.plcI2(state) == 0, "destroying the control writes state 0 again",
                              format("%d", plant.plcI2(state)));
  OleUninitialize();
  checks.check(true, "the host ends normally");
  return checks.exitCode();
}
