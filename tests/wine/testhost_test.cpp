// Drives kw_testhost.exe from outside, as an engineer would at the panel:
// starts it for machine 7 "Pack" on the simulated server with the station
// made ready, watches its panel's fields, presses Tab through the form into
// the control and out again, clicks "Read request" and "Send texts" by their
// control identifiers, closes the window and reads the values file it
// leaves.
// Then once more with a machine name of blanks and an umlaut and a negative
// number, which must reach the PLC's variable names exactly as given.
//
//   testhost_test --global PROGID --out FOLDER
//     PROGID: the global object the panel must name (the usual set or the
//     other one that [Components] names); FOLDER: where the screenshot and
//     the values files go.
#include <windows.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "check.h"
#include "files.h"
#include "surface/control_ids.h"
#include "testhost/ids.h"

using kwtest::format;
using kwtest::narrow;
namespace ids = kw::testhost::ids;

namespace {

kwtest::Checks checks;

std::wstring fromUtf8(const std::string& bytes) {
  if (bytes.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  return out;
}

// The values file: NAME = VALUE a line.
std::map<std::wstring, std::wstring> readValues(const std::wstring& path) {
  std::map<std::wstring, std::wstring> values;
  std::wstring text = fromUtf8(kwtest::readFile(path));
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find(L"\r\n", pos);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(pos, end - pos);
    std::size_t eq = line.find(L" = ");
    if (eq != std::wstring::npos) values[line.substr(0, eq)] = line.substr(eq + 3);
    pos = end + 2;
  }
  return values;
}

bool waitFor(const std::function<bool()>& done, DWORD milliseconds) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start >= milliseconds) return false;
    Sleep(50);
  }
  return true;
}

class RunningHost {
 public:
  bool start(const std::wstring& arguments) {
    std::wstring command = L"\"" + kwtest::programFolder() + L"\\kw_testhost.exe\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &process_))
      return false;
    return waitFor(
        [&] {
          window_ = nullptr;
          EnumWindows(findWindow, reinterpret_cast<LPARAM>(this));
          return window_ != nullptr;
        },
        30000);
  }
  ~RunningHost() {
    if (process_.hProcess) {
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 99);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
  }

  HWND window() const { return window_; }

  // The test host's window of this process (stdcall, for EnumWindows).
  static BOOL CALLBACK findWindow(HWND w, LPARAM self) {
    auto* me = reinterpret_cast<RunningHost*>(self);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    wchar_t cls[64] = {};
    GetClassNameW(w, cls, 64);
    if (pid != me->process_.dwProcessId || std::wcscmp(cls, ids::kWindowClass) != 0) return TRUE;
    me->window_ = w;
    return FALSE;
  }
  HWND item(int id) const { return GetDlgItem(window_, id); }
  std::wstring text(HWND w) const {
    wchar_t buffer[1024] = {};
    DWORD_PTR got = 0;
    if (!w || !SendMessageTimeoutW(w, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000, &got))
      return L"<no answer>";
    return buffer;
  }
  std::wstring text(int id) const { return text(item(id)); }
  void setText(int id, const std::wstring& value) {
    DWORD_PTR got = 0;
    SendMessageTimeoutW(item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()), SMTO_ABORTIFHUNG, 5000, &got);
  }
  void click(int id) {
    PostMessageW(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(item(id)));
  }

  HWND focus() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    DWORD thread = GetWindowThreadProcessId(window_, nullptr);
    return GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
  }
  // The focused window: "control:<id>" inside the control, else "<id>".
  std::string focusName() const {
    HWND f = focus();
    if (!f) return "none";
    for (HWND w = GetParent(f); w && w != window_; w = GetParent(w)) {
      wchar_t cls[64] = {};
      GetClassNameW(w, cls, 64);
      if (std::wcscmp(cls, kw::win::ids::kSurfaceClass) == 0) return format("control:%d", GetDlgCtrlID(f));
    }
    return format("%d", GetDlgCtrlID(f));
  }
  void tab() {
    HWND target = focus() ? focus() : window_;
    UINT scan = MapVirtualKeyW(VK_TAB, MAPVK_VK_TO_VSC);
    PostMessageW(target, WM_KEYDOWN, VK_TAB, 1 | (static_cast<LPARAM>(scan) << 16));
    PostMessageW(target, WM_KEYUP, VK_TAB, 1 | (static_cast<LPARAM>(scan) << 16) | (1u << 30) | (1u << 31));
  }

  // The program's thread (which has the window) held and let go again.
  void suspend() { SuspendThread(process_.hThread); }
  void resume() { ResumeThread(process_.hThread); }

  // The exit code once the program has ended by itself; -1 when it has not.
  long waitForExit(DWORD milliseconds) {
    if (WaitForSingleObject(process_.hProcess, milliseconds) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return static_cast<long>(code);
  }

 private:
  PROCESS_INFORMATION process_{};
  HWND window_ = nullptr;
};

const wchar_t kState[] = L"Ch-1.Pack_T_OCR<.mPack_ocr_zustand7>";
const wchar_t kSend[] = L"Ch-1.Pack_T_OCR<.mPack_ocr_send7>";
const wchar_t kRead[] = L"Ch-1.Pack_T_OCR<.mPack_ocr_read7>";
const wchar_t kTemplate[] = L"Pack_OCR_7\\OcrCodeTemplate";

std::wstring textName(int block, int line) {
  return L"Ch-1.Pack_T_OCR<.mPack_ocr_text7_" + std::to_wstring(block) + std::to_wstring(line) + L">";
}

std::wstring quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// Machine 7 "Pack": state 3, Tab through the form and the control, the
// read request served, edited texts sent, the values file at the exit.
void handshake(const std::wstring& global, const std::wstring& out) {
  const std::wstring shot = out + L"\\testhost.png";
  const std::wstring valuesFile = out + L"\\testhost-values.txt";
  DeleteFileW(shot.c_str());
  DeleteFileW(valuesFile.c_str());
  RunningHost host;
  // --exit-after only bounds the run: the steps close the window when done.
  const DWORD started = GetTickCount();
  if (!checks.check(host.start(L"--machine 7 --name Pack --sim-ready --exit-after 60 --screenshot " + quoted(shot) +
                               L" --values " + quoted(valuesFile)),
                    "kw_testhost.exe starts and shows its window"))
    return;
  const std::wstring title = host.text(host.window());
  const std::wstring expectedTitle = sizeof(void*) == 8 ? L"KW_OCR test host (64-bit)" : L"KW_OCR test host (32-bit)";
  checks.check(title == expectedTitle, "the title says which bitness runs", narrow(title));
  checks.check(waitFor(
                   [&] {
                     std::wstring line = host.text(ids::kGlobalObjectLine);
                     return line.find(global) != std::wstring::npos &&
                            line.find(L"the simulated one") != std::wstring::npos;
                   },
                   10000),
               "the panel names the global object " + narrow(global) + " and says it is the simulated one",
               narrow(host.text(ids::kGlobalObjectLine)));
  checks.check(waitFor([&] { return host.text(ids::kState) == L"3"; }, 12000),
               "the panel shows the PLC state 3 (connected, station ready)", narrow(host.text(ids::kState)));

  // From the machine number (the focus at the start) by Tab through the
  // form, into the control's first button, through its buttons and out.
  std::string path = host.focusName();
  const std::string expected =
      format("%d %d %d %d control:%d control:%d control:%d %d", ids::kMachineNumber, ids::kMachineName, ids::kInit,
             ids::kTerminate, kw::win::ids::kCommandReset, kw::win::ids::kCommandLevel, kw::win::ids::kCommandLogFile,
             ids::kFirstText);
  for (int i = 0; i < 7; ++i) {
    std::string before = host.focusName();
    host.tab();
    waitFor([&] { return host.focusName() != before; }, 3000);
    path += " " + host.focusName();
  }
  checks.check(path == expected,
               "Tab from the form's last field goes into the control's first button, through it and out to the panel",
               path + " (expected " + expected + ")");

  host.click(ids::kReadRequestButton);
  const std::wstring lines[6] = {L"LOT 4711", L"BEST BEFORE 12.2027", L"LINE 3", L"PACK", L"KW 52", L""};
  auto textsAre = [&](const std::wstring* want) {
    for (int i = 0; i < 6; ++i)
      if (host.text(ids::kFirstText + i) != want[i]) return false;
    return true;
  };
  auto shown = [&] {
    std::string s;
    for (int i = 0; i < 6; ++i) s += "[" + narrow(host.text(ids::kFirstText + i)) + "]";
    return s;
  };
  checks.check(waitFor([&] { return textsAre(lines) && host.text(ids::kReadRequest) == L"0"; }, 8000),
               "\"Read request\": the PLC's six texts become the template's lines and the request goes back to 0",
               shown() + " request " + narrow(host.text(ids::kReadRequest)));

  const std::wstring edited[6] = {L"S\u00fcd 11", L"Zeile 12", L"Zeile 13", L"Nord 21", L"Zeile 22", L""};
  for (int i = 0; i < 6; ++i) host.setText(ids::kFirstText + i, edited[i]);
  host.click(ids::kSendTextsButton);
  const std::wstring block1 = edited[0] + L"\r\n" + edited[1] + L"\r\n" + edited[2];
  const std::wstring block2 = edited[3] + L"\r\n" + edited[4] + L"\r\n" + edited[5];
  checks.check(waitFor(
                   [&] {
                     return host.text(ids::kTemplateBlock1) == block1 && host.text(ids::kTemplateBlock2) == block2 &&
                            host.text(ids::kSendFlag) == L"0";
                   },
                   8000),
               "\"Send texts\": the edited texts reach the server's template and the send flag goes back to 0",
               "[" + narrow(host.text(ids::kTemplateBlock1)) + "][" + narrow(host.text(ids::kTemplateBlock2)) +
                   "] send " + narrow(host.text(ids::kSendFlag)));
  checks.check(host.text(ids::kFailureLine).empty(), "the failure line is empty",
               narrow(host.text(ids::kFailureLine)));
  // A key that arrives while a pass of the control lets messages through
  // (Init's first pass does, at its end): the Tab posted behind the click
  // on Init is taken there, and the form's navigation must still move on.
  std::string before = host.focusName();
  // Both queued before the program's thread runs on, so that the pass finds the Tab.
  host.suspend();
  host.click(ids::kInit);
  host.tab();
  host.resume();
  waitFor([&] { return host.focusName() != before; }, 3000);
  checks.check(before == format("%d", ids::kFirstText) && host.focusName() == format("%d", ids::kFirstText + 1),
               "a Tab taken inside the pass of Init moves the focus on through the panel",
               before + " > " + host.focusName());
  // The panel shows the state of before the Init until the refresh at Init's
  // end (its first pass writes the state anew): a 3 seen before that is
  // stale, and a close then lands inside Init's pass.
  waitFor([&] { return host.text(ids::kState) != L"3"; }, 5000);
  checks.check(waitFor([&] { return host.text(ids::kState) == L"3"; }, 15000),
               "after the second Init the PLC state is 3 again", narrow(host.text(ids::kState)));
  checks.note(format("the steps took %lu ms", GetTickCount() - started));

  // Closed as the engineer closes it, before --exit-after would.
  PostMessageW(host.window(), WM_CLOSE, 0, 0);
  long code = host.waitForExit(30000);
  checks.check(code == 0, "the window closed, the program ends with exit code 0", format("%ld", code));

  auto v = readValues(valuesFile);
  auto value = [&](const std::wstring& name) {
    auto it = v.find(name);
    return it == v.end() ? std::wstring(L"<missing>") : it->second;
  };
  checks.check(value(L"Global object") == global && value(L"Simulated") == L"true",
               "values file: the global object and that it is the simulated one",
               narrow(value(L"Global object") + L" " + value(L"Simulated")));
  checks.check(value(kState) == L"3", "values file: the PLC state 3", narrow(value(kState)));
  checks.check(value(kSend) == L"0" && value(kRead) == L"0", "values file: send flag and read request 0",
               narrow(value(kSend) + L" " + value(kRead)));
  bool texts = true;
  for (int i = 0; i < 6; ++i) texts = texts && value(textName(i / 3 + 1, i % 3 + 1)) == edited[i];
  checks.check(texts, "values file: the six texts as sent, the umlaut in UTF-8",
               narrow(value(textName(1, 1))) + " ...");
  checks.check(value(std::wstring(kTemplate) + L"(0)") == edited[0] + L"\\r\\n" + edited[1] + L"\\r\\n" + edited[2] &&
                   value(std::wstring(kTemplate) + L"(1)") == edited[3] + L"\\r\\n" + edited[4] + L"\\r\\n",
               "values file: the template's two blocks, line breaks escaped",
               narrow(value(std::wstring(kTemplate) + L"(0)")));
  checks.check(value(L"Template read through") == L"SimServerValue", "values file: the template read through SimServerValue",
               narrow(value(L"Template read through")));
  checks.check(value(L"SimLiveObjects(server)") == L"0" && value(L"SimLiveObjects(station)") == L"0" &&
                   value(L"SimLiveObjects(dataaccess)") == L"0",
               "after Terminate and the control's end the stand-in holds no live server, station or data-access object",
               narrow(value(L"SimLiveObjects(server)") + L" " + value(L"SimLiveObjects(station)") + L" " +
                      value(L"SimLiveObjects(dataaccess)")));
  checks.check(value(L"Error reports") == L"0", "the stand-in error component received no report",
               narrow(value(L"Error reports")));
  checks.check(value(L"Last failure").empty(), "no failure of the panel's calls", narrow(value(L"Last failure")));

  std::string png = kwtest::readFile(shot);
  checks.check(png.size() > 24 && png.compare(1, 3, "PNG") == 0, "the screenshot is a PNG file",
               format("%zu bytes", png.size()));
}

// The name passed on exactly as given: blanks at both ends, an umlaut.
void exactName(const std::wstring& out) {
  const std::wstring valuesFile = out + L"\\testhost-name-values.txt";
  DeleteFileW(valuesFile.c_str());
  const std::wstring name = L" P\u00e4 1 ";
  RunningHost host;
  if (!checks.check(host.start(L"--machine -2 --name \"" + name + L"\" --sim-ready --exit-after 4 --values " +
                               quoted(valuesFile)),
                    "kw_testhost.exe starts with --machine -2 and a name of blanks and an umlaut"))
    return;
  long code = host.waitForExit(30000);
  checks.check(code == 0, "it ends with exit code 0", format("%ld", code));
  auto v = readValues(valuesFile);
  const std::wstring state = L"Ch-1." + name + L"_T_OCR<.m" + name + L"_ocr_zustand-2>";
  auto it = v.find(state);
  checks.check(v[L"Machine name"] == name, "the machine name stays as given", narrow(v[L"Machine name"]));
  checks.check(it != v.end() && !it->second.empty(),
               "the control wrote the PLC state of the name as given, untrimmed, with NR -2",
               it == v.end() ? "no such line" : narrow(it->second));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring global = L"VSXServerLib.VSXGlobal";
  std::wstring out = kwtest::programFolder();
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::wcscmp(argv[i], L"--global") == 0) global = argv[++i];
    else if (std::wcscmp(argv[i], L"--out") == 0) out = argv[++i];
  }
  handshake(global, out);
  exactName(out);
  return checks.exitCode();
}
