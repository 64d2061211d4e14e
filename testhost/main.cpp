// kw_testhost: the installed control placed as a host screen places it, in
// an OLE control site of our own, beside a panel that shows what the PLC of
// the machine sees. For an engineer on a panel PC, and for automated checks
// (--exit-after, --screenshot, --values).
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "com/errors.h"
#include "com/late_bound.h"
#include "com/strings.h"
#include "testhost/ids.h"
#include "testhost/ole_container.h"
#include "testhost/options.h"
#include "testhost/panel.h"
#include "testhost/png.h"
#include "testhost/screenshot.h"

namespace {

using namespace kw::testhost;
namespace win = kw::win;

constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT_PTR kExitTimer = 2;
constexpr int kBits = sizeof(void*) * 8;

// The control's design size at 96 dpi: 11235 x 1140 twips.
constexpr int kControlWidth = 749;
// At 96 dpi a pixel is 1440 / 96 = 15 twips, so 11235 / 15 = 749 pixels wide and 1140 / 15 = 76
// high.
constexpr int kControlHeight = 76;
constexpr int kMargin = 10;
constexpr int kControlTop = 45;
// 45 + 76 + 10 = 131: makeWindow lays out the panel's rows downwards from here.
constexpr int kPanelTop = kControlTop + kControlHeight + 10;
constexpr int kRowHeight = 24;
constexpr int kClientWidth = kControlWidth + 2 * kMargin;

std::wstring title() { return L"KW_OCR test host (" + std::to_wstring(kBits) + L"-bit)"; }

// The first conversion only measures, the second fills the buffer. Empty text returns early
// because WideCharToMultiByte treats a length of zero as an error.
std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// To standard error, or to the console the program was started from.
void toConsole(const std::wstring& line) {
  // A windowed program may have no standard error handle. It then borrows the console of its
  // parent process; when there is none, the line is dropped.
  HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
  bool own = false;
  if (!out || out == INVALID_HANDLE_VALUE) {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    out = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return;
    own = true;
  }
  DWORD mode = 0, written = 0;
  std::wstring text = line + L"\r\n";
  // GetConsoleMode succeeds only on a console, which takes wide text directly. A file or pipe gets
  // UTF-8 with a bare line feed instead.
  if (GetConsoleMode(out, &mode)) {
    WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  } else {
    std::string bytes = utf8(line + L"\n");
    WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
  if (own) CloseHandle(out);
}

// Takes the text from the exception that win::check throws for a failed code. A code that throws
// nothing gives an empty text.
std::wstring hresultText(HRESULT hr) {
  try {
    win::check(hr);
  } catch (const kw::ComError& e) {
    return win::wide(e.description());
  }
  return {};
}

// The cast keeps the bits of a negative HRESULT, so E_INVALIDARG reads 0x80070057.
std::wstring hex(HRESULT hr) {
  wchar_t code[16];
  std::swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(hr));
  return code;
}

// The folder of the registered control's file, for its KW_OCR.ini.
std::wstring controlIni() {
  // Goes from the ProgID to the class identifier and from there to the file registered under
  // InprocServer32. Any step that fails gives an empty path, which update() shows as a control
  // that is not registered.
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(L"KW_OCR.OCR", &clsid))) return {};
  wchar_t* text = nullptr;
  if (FAILED(StringFromCLSID(clsid, &text))) return {};
  std::wstring key = std::wstring(L"CLSID\\") + text + L"\\InprocServer32";
  CoTaskMemFree(text);
  wchar_t path[MAX_PATH * 2] = {};
  // RegGetValueW counts this size in bytes, not in characters.
  DWORD size = sizeof path;
  if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, path,
                   &size) != ERROR_SUCCESS)
    return {};
  std::wstring file = path;
  std::size_t slash = file.find_last_of(L"\\/");
  std::size_t dot = file.find_last_of(L'.');
  // A dot counts as the start of an extension only after the last slash: C:\a.b\KW_OCR.ocx becomes
  // C:\a.b\KW_OCR.ini, and C:\a.b\KW_OCR keeps its folder's dot and just gains .ini.
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) dot = file.size();
  return file.substr(0, dot) + L".ini";
}

// NAME = VALUE with the value's backslashes, tabs and line breaks escaped.
std::wstring escaped(const std::wstring& value) {
  // Keeps each value on one line of the output. The backslash is doubled so that a typed \n,
  // written as \\n, can be told from a real line break, written as \n.
  std::wstring out;
  for (wchar_t c : value) {
    if (c == L'\\') out += L"\\\\";
    else if (c == L'\r') out += L"\\r";
    else if (c == L'\n') out += L"\\n";
    else if (c == L'\t') out += L"\\t";
    else out += c;
  }
  return out;
}

// The system's text for a Win32 error, without its closing full stop.
std::wstring systemReason(DWORD error) {
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address here,
  // hence the cast of a pointer to the pointer and the LocalFree below. Placeholders such as %1
  // stay as they are, because no arguments are passed.
  wchar_t* buffer = nullptr;
  DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                    FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text;
  if (buffer) {
    text.assign(buffer, length);
    LocalFree(buffer);
  }
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' || text.back() == L'.'))
    text.pop_back();
  // A code without a system text, or with nothing left after trimming, is still named by its
  // number.
  return text.empty() ? L"system error " + std::to_wstring(error) : text;
}

// The reason when it fails, empty when the file is written whole.
std::wstring writeFile(const std::wstring& path, const void* data, std::size_t size) {
  // An existing file is replaced, and the share mode of 0 keeps other programs from opening it
  // until it is closed.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return systemReason(GetLastError());
  DWORD written = 0;
  std::wstring reason;
  if (!WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr)) reason = systemReason(GetLastError());
  else if (written != size) reason = L"only " + std::to_wstring(written) + L" of " + std::to_wstring(size) + L" bytes were written";
  // Closing can fail too. The first reason is kept, since it is the one nearest the cause.
  if (!CloseHandle(file) && reason.empty()) reason = systemReason(GetLastError());
  return reason;
}

// The whole window as it is on the screen; the reason when it cannot be saved.
std::wstring saveScreenshot(HWND window, const std::wstring& path) {
  RECT r;
  GetWindowRect(window, &r);
  HDC screen = GetDC(nullptr);
  std::vector<unsigned char> rgb = kwtest::capturePixels(screen, r.left, r.top, r.right - r.left, r.bottom - r.top);
  ReleaseDC(nullptr, screen);
  if (rgb.empty()) return L"the screen could not be read";
  std::vector<unsigned char> png = kwtest::encodePng(r.right - r.left, r.bottom - r.top, rgb);
  return writeFile(path, png.data(), png.size());
}

// Indexed like the panel's names and values: makeWindow puts label i beside the field kFirstValue
// + i.
const wchar_t* const kValueLabels[kPlcVariables] = {
    L"State",         L"Send flag",     L"Read request",  L"Text 1, line 1", L"Text 1, line 2",
    L"Text 1, line 3", L"Text 2, line 1", L"Text 2, line 2", L"Text 2, line 3",
};

// Owns the window, the panel and the control's site. The window's handlers only set
// exitRequested_; the loop in run() sees it after a dispatched message and calls shutDown(), which
// sets closed_ and so ends the loop. update() copies the panel's state into the fields, after each
// refresh and after each button that acts.
class TestHost {
 public:
  explicit TestHost(Options options) : options_(std::move(options)) {}

  // The program's exit code.
  int run() {
    if (!makeWindow()) {
      // Without a desktop (no display) the system refuses the window and gives no error of its own.
      std::wstring why = windowError_ != 0 ? systemReason(windowError_)
                                           : L"there is no desktop to show it on (no display: under Wine, no X server; "
                                             L"run it under xvfb-run)";
      complain(L"the window could not be created: " + why);
      return 1;
    }
    // The panel needs the settings path, and it must exist before the timers and the buttons reach
    // it through handle().
    ini_ = controlIni();
    panel_ = std::make_unique<Panel>(ini_);
    // The control hands the site the keys it does not take, also from its
    // own message loop while a pass lets messages through: the form's
    // navigation must not depend on which loop the key arrived in.
    container_.siteTranslateAccelerator = [this](MSG* msg, DWORD) {
      // S_OK tells the control that the form has used the key, for instance Tab to move on;
      // S_FALSE says that nobody here wanted it.
      return IsDialogMessageW(window_, msg) ? S_OK : S_FALSE;
    };
    kwtest::OleContainer::Options site;
    site.position = {kMargin, kControlTop, kMargin + kControlWidth, kControlTop + kControlHeight};
    site.frame = window_;
    site.tabAfter = item(ids::kTerminate);
    HRESULT hr = container_.create(L"KW_OCR.OCR", site);
    // Init and Terminate are called by name through IDispatch, so a control without that interface
    // is as useless here as one that was not created.
    if (FAILED(hr) || !container_.dispatch()) {
      std::wstring why = hr == CO_E_CLASSSTRING || hr == REGDB_E_CLASSNOTREG
                             ? L"KW_OCR.ocx is not registered for " + std::to_wstring(kBits) + L"-bit programs"
                             : hresultText(hr);
      complain(L"KW_OCR.OCR could not be created: " + hex(hr) + L" " + why);
      // The control's site goes before the window it sits in.
      container_.close();
      DestroyWindow(window_);
      return 1;
    }
    SetFocus(item(ids::kMachineNumber));
    SetTimer(window_, kRefreshTimer, 1000, nullptr);
    // The option counts in seconds, so 5 gives a timer of 5000 ms. A negative value means that the
    // window stays until it is closed.
    if (options_.exitAfter >= 0) SetTimer(window_, kExitTimer, static_cast<UINT>(options_.exitAfter * 1000), nullptr);
    // Either option alone starts Init without a click. When Init fails, shutDown() still writes
    // the outputs asked for and sets closed_, so the message loop below is not entered.
    if (options_.machineGiven || options_.nameGiven) {
      hr = init();
      if (FAILED(hr)) {
        complain(L"Init failed: " + hex(hr) + L" " + hresultText(hr));
        exitCode_ = 1;
        shutDown();
      }
    }
    update();
    MSG msg;
    while (!closed_ && GetMessageW(&msg, nullptr, 0, 0) > 0) {
      container_.dispatchMessage(msg);
      // Here, not in a handler: a handler may run inside a pass of the
      // control that lets messages through.
      if (exitRequested_ && !closed_) shutDown();
    }
    return exitCode_;
  }

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Windows sends some messages before WM_NCCREATE, when no object is stored yet; they fall
    // through to DefWindowProcW. WM_NCCREATE brings the pointer that makeWindow passed as the last
    // argument of CreateWindowExW, and later messages find it in the window's user data.
    auto* self = reinterpret_cast<TestHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
      self = static_cast<TestHost*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    if (self) {
      LRESULT result = 0;
      if (self->handle(message, wParam, lParam, result)) return result;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  // True means that the message is dealt with and result is its answer; false leaves it to the
  // default procedure.
  bool handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
      case WM_COMMAND:
        command(LOWORD(wParam), HIWORD(wParam));
        return true;
      case WM_TIMER:
        if (wParam == kExitTimer) {
          // A window timer repeats until it is killed, and one request to exit is enough.
          KillTimer(window_, kExitTimer);
          exitRequested_ = true;
        } else if (wParam == kRefreshTimer && !closed_) {
          panel_->refresh();
          update();
        }
        return true;
      case WM_CTLCOLORSTATIC:
        if (reinterpret_cast<HWND>(lParam) == item(ids::kFailureLine)) {
          HDC dc = reinterpret_cast<HDC>(wParam);
          SetTextColor(dc, RGB(200, 0, 0));
          // The text's own background and the brush for the rest of the field must have the same
          // colour, or the line would show as a patch on the window.
          SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
          result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
          return true;
        }
        return false;
      case WM_CLOSE:
        // The default handling would destroy the window at once. It has to live until shutDown()
        // has taken the screenshot and read the fields.
        exitRequested_ = true;
        return true;
      default:
        return false;
    }
  }

  void command(int id, int code) {
    if (closed_) return;
    if (id >= ids::kFirstText && id < ids::kFirstText + 6) {
      // SetWindowTextW raises EN_CHANGE as well, so updating_ tells the program's own writes from
      // typing. Identifier 1106 marks entry 1106 - 1104 = 2, which update() then leaves alone.
      if (code == EN_CHANGE && !updating_) edited_[id - ids::kFirstText] = true;
      return;
    }
    if (code != BN_CLICKED) return;
    switch (id) {
      case ids::kInit: {
        HRESULT hr = init();
        // A number that does not parse comes back as S_FALSE, which is not FAILED, so the failure
        // that init() has already set is not overwritten here.
        if (FAILED(hr)) panel_->setFailure({hr, hresultText(hr), L"Init"});
        break;
      }
      case ids::kTerminate: {
        HRESULT hr = terminate();
        if (FAILED(hr)) panel_->setFailure({hr, hresultText(hr), L"Terminate"});
        break;
      }
      case ids::kReadRequestButton:
        panel_->requestRead();
        break;
      case ids::kSendTextsButton: {
        std::array<std::wstring, 6> texts;
        for (int i = 0; i < 6; ++i) texts[i] = text(ids::kFirstText + i);
        // The marks are cleared only when sending worked. After a failure the typed texts stay in
        // the fields for another try.
        if (panel_->sendTexts(texts)) edited_ = {};
        break;
      }
      default:
        return;
    }
    update();
  }

  // Init with the form's machine, the number also as the current machine.
  // S_FALSE when the form's number is not one Init takes.
  HRESULT init() {
    // The steps depend on each other: the number must parse, the panel must know the machine
    // before the simulation can be prepared for it, and both come before the control is called.
    std::wstring numberText = text(ids::kMachineNumber);
    std::wstring name = text(ids::kMachineName);
    std::int16_t number = 0;
    if (!parseMachineNumber(numberText, number)) {
      panel_->setFailure({E_INVALIDARG, L"\"" + numberText + L"\" is not a whole number from -32768 to 32767",
                          L"Machine number"});
      return S_FALSE;
    }
    panel_->setMachine(number, name);
    // The fields now belong to the machine just set, so texts typed for the one before give way to
    // its values.
    edited_ = {};
    if (options_.simReady) panel_->makeSimulationReady();
    // Passed by reference like number, but as a variable of its own: a write by the control to one
    // does not change the other.
    std::int16_t current = number;
    kw::String machineName = win::fromWide(name);
    HRESULT hr = S_OK;
    try {
      win::Arguments args;
      args.refI2(number).refI2(current).refString(machineName).boolean(true);
      // Init is a property with parameters. The put assigns the closing true, and the arguments
      // before it select the machine.
      win::invokeByName(container_.dispatch(), L"Init", DISPATCH_PROPERTYPUT, args);
    } catch (const kw::ComError& e) {
      // The exception ends here as a code, because init() also runs below windowProc and a C++
      // exception must not travel through the system's frames.
      hr = win::hresultOf(e.number());
    }
    // Also after a failed call, so that the panel shows what it left behind.
    panel_->refresh();
    return hr;
  }

  HRESULT terminate() {
    try {
      bool value = true;
      win::Arguments args;
      // The only argument is the value assigned, handed over by reference; value has to outlive
      // the call.
      args.refBool(value);
      win::invokeByName(container_.dispatch(), L"Terminate", DISPATCH_PROPERTYPUT, args);
    } catch (const kw::ComError& e) {
      return win::hresultOf(e.number());
    }
    return S_OK;
  }

  // Screenshot, Terminate, the values, then the window goes.
  void shutDown() {
    // Set first, because Terminate and the control's destruction may let messages through: from
    // here on command() and the refresh timer do nothing.
    closed_ = true;
    KillTimer(window_, kRefreshTimer);
    KillTimer(window_, kExitTimer);
    panel_->refresh();
    update();
    // Paints at once what update() changed; otherwise the screenshot could show the old fields.
    UpdateWindow(window_);
    // Taken before Terminate, while the control is still in use.
    if (!options_.screenshot.empty()) outputWritten(L"the screenshot", options_.screenshot, saveScreenshot(window_, options_.screenshot));
    if (container_.dispatch()) terminate();
    // The control gone too, so that the stand-ins' counts include what its
    // destruction does.
    container_.close();
    // The window must still exist here, since writeValues() reads the machine's number and name
    // from its fields.
    if (!options_.values.empty()) outputWritten(L"the values", options_.values, writeValues());
    DestroyWindow(window_);
  }

  // The window ran but an output is missing: exit code 3, unless 1 says more.
  void outputWritten(const std::wstring& what, const std::wstring& path, const std::wstring& reason) {
    if (reason.empty()) return;
    toConsole(L"kw_testhost: " + what + L" could not be written to " + path + L": " + reason);
    // A code of 1 from a failed Init is kept.
    if (exitCode_ == 0) exitCode_ = 3;
  }

  std::wstring writeValues() {
    std::wstring out;
    // Each entry ends in CR LF, and escaped() sees to it that the value adds no line break of its
    // own.
    auto line = [&](const std::wstring& name, const std::wstring& value) { out += name + L" = " + escaped(value) + L"\r\n"; };
    line(L"Title", title());
    line(L"Settings", ini_);
    line(L"Global object", panel_->globalProgId());
    // Which one it is shows only once the global object has been created.
    line(L"Simulated", !panel_->haveGlobal() ? L"unknown" : panel_->simulated() ? L"true" : L"false");
    line(L"Machine number", text(ids::kMachineNumber));
    line(L"Machine name", text(ids::kMachineName));
    // Without a machine these lines are left out altogether, rather than written empty.
    if (panel_->hasMachine()) {
      for (int i = 0; i < kPlcVariables; ++i) line(panel_->name(i), panel_->value(i));
      for (int i = 0; i < 2; ++i) line(panel_->templateName() + L"(" + std::to_wstring(i) + L")", panel_->templateBlock(i));
      line(L"Template read through", panel_->templateVia());
    }
    // An absent count leaves its line out, so that it cannot be mistaken for zero.
    if (auto reports = panel_->errorReports()) line(L"Error reports", std::to_wstring(*reports));
    // After Terminate and the control's destruction: what it left alive.
    for (const wchar_t* kind : {L"server", L"station", L"dataaccess"})
      if (auto live = panel_->liveObjects(kind)) line(std::wstring(L"SimLiveObjects(") + kind + L")", std::to_wstring(*live));
    line(L"Last failure", panel_->lastFailure().line());
    std::string bytes = utf8(out);
    return writeFile(options_.values, bytes.data(), bytes.size());
  }

  bool makeWindow() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.lpszClassName = ids::kWindowClass;
    // A class brush given as a system colour is its index plus one, because 0 would mean no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    if (!RegisterClassW(&wc)) {
      windowError_ = GetLastError();
      return false;
    }
    // With the nine rows labelled above this is 131 + 95 + 9 * 24 + 60 + 50 = 552, just where the
    // last line ends: it starts at 534 and is 18 high. A change to the layout below has to be
    // carried over here.
    const int bottom = kPanelTop + 95 + kPlcVariables * kRowHeight + 60 + 50;
    RECT r{0, 0, kClientWidth, bottom};
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    // Grows the client area by the frame and the title bar. The left and top edges become
    // negative, so the size is taken from the differences.
    AdjustWindowRect(&r, style, FALSE);
    window_ = CreateWindowExW(WS_EX_CONTROLPARENT, ids::kWindowClass, title().c_str(), style, 0, 0, r.right - r.left,
                              r.bottom - r.top, nullptr, nullptr, instance, this);
    if (!window_) {
      windowError_ = GetLastError();
      return false;
    }
    // A stock object belongs to the system and need not be deleted.
    font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));

    // The form.
    child(L"STATIC", L"Machine number", SS_RIGHT, 10, 13, 95, 20, 0);
    // Tab moves through the children in the order in which they are created, so moving these calls
    // changes the keyboard order.
    child(L"EDIT", options_.machine, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 110, 10, 60, 22, ids::kMachineNumber);
    child(L"STATIC", L"Machine name", SS_RIGHT, 180, 13, 90, 20, 0);
    child(L"EDIT", options_.name, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 275, 10, 170, 22, ids::kMachineName);
    child(L"BUTTON", L"Init", WS_TABSTOP | BS_PUSHBUTTON, 460, 9, 90, 24, ids::kInit);
    child(L"BUTTON", L"Terminate", WS_TABSTOP | BS_PUSHBUTTON, 560, 9, 90, 24, ids::kTerminate);

    // The panel below the control.
    int y = kPanelTop;
    child(L"STATIC", L"What the PLC sees, read once a second by name:", SS_LEFTNOWORDWRAP, 10, y, kControlWidth, 18,
          0);
    y += 20;
    child(L"STATIC", L"", SS_LEFTNOWORDWRAP, 20, y, kControlWidth - 20, 18, ids::kGlobalObjectLine);
    y += 22;
    for (int i = 0; i < kPlcVariables; ++i, y += kRowHeight) {
      child(L"STATIC", kValueLabels[i], SS_LEFTNOWORDWRAP, 20, y + 3, 90, 18, 0);
      // The variable's name goes here once a machine is set; update() finds the field by the same
      // 2000 + i. SS_NOPREFIX shows an ampersand as it is instead of underlining the next
      // character.
      child(L"STATIC", L"", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 115, y + 3, 300, 18, 2000 + i);
      // Only the text rows can be typed into and reached with Tab; state, send flag and read
      // request just show what was read.
      bool text = i >= kText11;
      child(L"EDIT", L"", WS_BORDER | ES_AUTOHSCROLL | (text ? WS_TABSTOP : ES_READONLY), 420, y, kControlWidth - 420,
            22, ids::kFirstValue + i);
    }
    child(L"STATIC", L"", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 20, y + 3, kControlWidth - 20, 18, ids::kTemplateLine);
    y += 22;
    const int half = (kControlWidth - 20) / 2;
    child(L"EDIT", L"", WS_BORDER | ES_MULTILINE | ES_READONLY, 20, y, half - 5, 50, ids::kTemplateBlock1);
    child(L"EDIT", L"", WS_BORDER | ES_MULTILINE | ES_READONLY, 20 + half, y, half - 5, 50, ids::kTemplateBlock2);
    y += 56;
    child(L"BUTTON", L"Read request", WS_TABSTOP | BS_PUSHBUTTON, 20, y, 120, 24, ids::kReadRequestButton);
    child(L"BUTTON", L"Send texts", WS_TABSTOP | BS_PUSHBUTTON, 150, y, 120, 24, ids::kSendTextsButton);
    child(L"STATIC", L"\"Read request\" writes true to the read request; \"Send texts\" writes the six texts, then true "
                     L"to the send flag. Nothing else is written.",
          SS_LEFT, 280, y - 2, kControlWidth - 280, 30, 0);
    y += 45;

    // The bottom.
    child(L"STATIC", L"", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 10, y, kControlWidth, 18, ids::kFailureLine);
    child(L"STATIC", L"", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 10, y + 22, kControlWidth, 18, ids::kReportsLine);

    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    SetForegroundWindow(window_);
    return true;
  }

  void child(const wchar_t* kind, const std::wstring& text, DWORD style, int x, int y, int w, int h, int id) {
    DWORD extra = std::wstring(kind) == L"EDIT" ? WS_EX_CLIENTEDGE : 0;
    // For a child window the menu argument carries its identifier. Plain labels pass 0, as nothing
    // looks them up.
    HWND c = CreateWindowExW(extra, kind, text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h, window_,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  }

  HWND item(int id) const { return GetDlgItem(window_, id); }
  std::wstring text(int id) const { return kwtest::windowText(item(id)); }
  void setText(int id, const std::wstring& value) {
    // An unchanged field is left alone: writing it at every refresh would make it flicker and lose
    // the caret's position.
    if (text(id) != value) SetWindowTextW(item(id), value.c_str());
  }

  void update() {
    // Holds until the end of the function, because the edit fields report EN_CHANGE to command()
    // while setText() is still running.
    updating_ = true;
    const bool machine = panel_->hasMachine();
    std::wstring global = L"Global object: ";
    if (!machine) {
      global += L"created when Init is pressed";
    } else {
      global += panel_->globalProgId() +
                (panel_->globalNamedInIni() ? L" (named by [Components] GlobalObject)" : L" (the usual one)");
      if (!panel_->haveGlobal()) global += L", not created: see the line below";
      else if (panel_->simulated()) global += L", the simulated one (the stand-in's Sim* members answer)";
      else global += L", an installed one (no Sim* members)";
    }
    setText(ids::kGlobalObjectLine, global);
    for (int i = 0; i < kPlcVariables; ++i) {
      setText(2000 + i, machine ? panel_->name(i) : L"");
      bool text = i >= kText11;
      // A text row being edited keeps what was typed until the texts are sent or Init sets a
      // machine; the other rows follow the panel.
      if (!text || !edited_[i - kText11]) setText(ids::kFirstValue + i, machine ? panel_->value(i) : L"");
    }
    std::wstring via = panel_->templateVia().empty() ? L"" : L", read through " + panel_->templateVia();
    setText(ids::kTemplateLine,
            machine ? L"Code template " + panel_->templateName() + via + L" (read-only)" : L"Code template");
    setText(ids::kTemplateBlock1, panel_->templateBlock(0));
    setText(ids::kTemplateBlock2, panel_->templateBlock(1));
    // Both buttons write through the global object, so they stay grey until there is a machine and
    // that object has been created.
    EnableWindow(item(ids::kReadRequestButton), machine && panel_->haveGlobal());
    EnableWindow(item(ids::kSendTextsButton), machine && panel_->haveGlobal());
    setText(ids::kFailureLine, panel_->lastFailure().empty() ? L"" : L"Last failure: " + panel_->lastFailure().line());
    std::wstring reports = L"Settings: " + (ini_.empty() ? std::wstring(L"(the control is not registered)") : ini_);
    if (auto count = panel_->errorReports())
      reports += L"    Reports received by the stand-in error component: " + std::to_wstring(*count);
    setText(ids::kReportsLine, reports);
    updating_ = false;
  }

  void complain(const std::wstring& message) {
    toConsole(L"kw_testhost: " + message);
    // A message box would hold up an unattended run, so it appears only when no exit time was
    // given.
    if (options_.exitAfter < 0) MessageBoxW(window_, message.c_str(), title().c_str(), MB_OK | MB_ICONERROR);
  }

  Options options_;
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  kwtest::OleContainer container_;
  std::wstring ini_;
  std::unique_ptr<Panel> panel_;
  std::array<bool, 6> edited_{};
  bool updating_ = false;
  bool exitRequested_ = false;
  bool closed_ = false;
  int exitCode_ = 0;
  DWORD windowError_ = 0;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::wstring> args;
  // Entry 0 is the program itself. When the command line could not be split, argv is null and the
  // program runs as if without options.
  for (int i = 1; argv && i < argc; ++i) args.emplace_back(argv[i]);
  LocalFree(argv);

  Options options;
  std::wstring error = parseOptions(args, options);
  if (!error.empty()) {
    toConsole(L"kw_testhost: " + error);
    // An automated check names --exit-after, even where its value is wrong.
    bool automated = false;
    // Looks at the raw arguments, since options may be only partly filled after an error.
    for (const std::wstring& a : args) automated = automated || a == L"--exit-after";
    if (!automated) MessageBoxW(nullptr, (error + L"\n\n" + kUsage).c_str(), title().c_str(), MB_OK | MB_ICONERROR);
    return 2;
  }
  if (options.help) {
    toConsole(kUsage);
    return 0;
  }
  // The control's site needs OLE on this thread, so this comes before the TestHost is made.
  if (FAILED(OleInitialize(nullptr))) {
    toConsole(L"kw_testhost: OleInitialize failed");
    return 1;
  }
  int code = 0;
  {
    // The inner block destroys the host, and with it the control's site and the panel, before
    // OleUninitialize ends OLE for the thread.
    TestHost host(std::move(options));
    code = host.run();
  }
  OleUninitialize();
  return code;
}
