// The control and the stand-in kit installed in a folder whose name has
// umlauts and letters outside the ANSI code page, C:\Prüfung Größe Ω Łódź\KW OCR:
// the control finds its KW_OCR.ini there (section General: the log level;
// section Components: a global object's class that cannot be created,
// reported by name), writes its log there, and the INI it writes stays in the
// ANSI code page, other bytes of it untouched; the kit is created from there
// and reads the text file beside it; the test host runs from there too.
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <string>

#include "check.h"
#include "dispatch.h"
#include "files.h"
#include "surface/control_ids.h"
#include "testhost/ole_container.h"

using kwtest::format;
using kwtest::narrow;
using kwtest::OleContainer;
using kwtest::windowText;

namespace {

kwtest::Checks checks;

const wchar_t kParent[] = L"C:\\Pr\u00FCfung Gr\u00F6\u00DFe \u03A9 \u0141\u00F3d\u017A";
const wchar_t kFolder[] = L"C:\\Pr\u00FCfung Gr\u00F6\u00DFe \u03A9 \u0141\u00F3d\u017A\\KW OCR";
const char kFolderName[] = "C:\\Pr\xC3\xBC" "fung Gr\xC3\xB6\xC3\x9F" "e \xCE\xA9 \xC5\x81\xC3\xB3" "d\xC5\xBA\\KW OCR";

bool writeBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(file);
  return ok;
}

// DllRegisterServer or DllUnregisterServer of the copy, which stays loaded
// for the process: COM then uses this very module.
HRESULT selfRegister(const std::wstring& file, const char* entry) {
  HMODULE module = LoadLibraryW(file.c_str());
  if (!module) return HRESULT_FROM_WIN32(GetLastError());
  auto function = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(GetProcAddress(module, entry));
  return function ? function() : E_NOTIMPL;
}

// The test host started from the folder, by its wide name, with its values written there.
void testHostInTheFolder(const std::wstring& folder) {
  const std::wstring host = folder + L"\\kw_testhost.exe";
  const std::wstring values = folder + L"\\Werte \u00E4\u00F6\u00FC.txt";
  if (!checks.check(CopyFileW((kwtest::programFolder() + L"\\kw_testhost.exe").c_str(), host.c_str(), FALSE) != FALSE,
                    "kw_testhost.exe is copied into the folder"))
    return;
  std::wstring command = L"\"" + host + L"\" --machine 7 --name Pack --exit-after 2 --values \"" + values + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!checks.check(CreateProcessW(host.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                                   &startup, &process) != FALSE,
                    "the test host starts from the folder"))
    return;
  DWORD waited = WaitForSingleObject(process.hProcess, 60000);
  DWORD code = 1;
  if (waited == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
  else TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  checks.check(waited == WAIT_OBJECT_0 && code == 0, "and ends by itself with exit code 0", format("%lu", code));
  const std::string written = kwtest::readFile(values);
  checks.check(written.find("Machine name = Pack") != std::string::npos &&
                   written.find("Title = ") != std::string::npos,
               "its values are written to a file with umlauts in the folder", written.substr(0, 200));
}

void controlInTheFolder() {
  const std::wstring folder = kFolder;
  const std::wstring ocx = folder + L"\\KW_OCR.ocx";
  const std::wstring ini = folder + L"\\KW_OCR.ini";
  CreateDirectoryW(kParent, nullptr);
  CreateDirectoryW(kFolder, nullptr);
  const std::wstring kit = folder + L"\\HmiLanguage.dll";
  if (!checks.check(CopyFileW((kwtest::programFolder() + L"\\KW_OCR.ocx").c_str(), ocx.c_str(), FALSE) != FALSE &&
                        CopyFileW((kwtest::programFolder() + L"\\HmiLanguage.dll").c_str(), kit.c_str(), FALSE) != FALSE,
                    std::string("KW_OCR.ocx and HmiLanguage.dll are copied into ") + kFolderName))
    return;
  // UTF-8, the kit's text files' encoding; both languages, whichever is current.
  checks.check(writeBytes(folder + L"\\HmiLanguage.txt",
                          "1 @OCR.0 = Pr\xC3\xBC" "fstand \xCE\xA9\n2 @OCR.0 = Pr\xC3\xBC" "fstand \xCE\xA9\n"),
               "a HmiLanguage.txt is written beside the kit");
  // In the ANSI code page, as an editor on the panel writes it: "Größe" in cp1252.
  const std::string remark = "; Gr\xF6\xDF" "e der Anzeige\r\n";
  checks.check(writeBytes(ini, "[General]\r\nLogfileLevel=1\r\n" + remark +
                                   "[Components]\r\nGlobalObject=No.Such.Global\r\n"),
               "a KW_OCR.ini is written beside it");
  const std::wstring reports = kwtest::programFolder() + L"\\ErrMessage.log";
  DeleteFileW(reports.c_str());
  HRESULT hr = selfRegister(ocx, "DllRegisterServer");
  if (!checks.check(SUCCEEDED(hr), "the copy registers", format("0x%08lx", hr))) return;
  hr = selfRegister(kit, "DllRegisterServer");
  if (!checks.check(SUCCEEDED(hr), "the kit's copy registers", format("0x%08lx", hr))) return;
  {
    OleContainer c;
    hr = c.create(L"KW_OCR.OCR", {});
    if (checks.check(SUCCEEDED(hr) && c.controlWindow(), "the container creates the copy", format("0x%08lx", hr))) {
      short number = 7, current = 1;
      BSTR name = SysAllocString(L"Pack");
      hr = kwtest::callInit(c.dispatch(), number, current, name);
      SysFreeString(name);
      checks.check(SUCCEEDED(hr), "Init(7, 1, \"Pack\")", format("0x%08lx", hr));
      c.pumpFor(300);
      HWND level = GetDlgItem(c.controlWindow(), kw::win::ids::kCommandLevel);
      checks.check(windowText(level) == L"1", "[General] is read: the level button shows LogfileLevel 1",
                   narrow(windowText(level)));
      std::string log = kwtest::readFile(folder + L"\\OCR-Pack_7.log");
      checks.check(log.find("START") != std::string::npos, "the log is written beside the control",
                   format("%zu bytes", log.size()));
      std::string reported = kwtest::readFile(reports);
      checks.check(reported.find("cannot create 'No.Such.Global' ([Components] GlobalObject)") != std::string::npos,
                   "[Components] is read: the global object's class is reported by name", reported.substr(0, 200));
      // The kit's copy answers from the folder: the title is the station's
      // and the text file's, and the kit is no subject of any report.
      const std::wstring title = windowText(GetDlgItem(c.controlWindow(), kw::win::ids::kUeberschrift));
      checks.check(title == L"Pack_OCR_7 - Pr\u00FCfstand \u03A9",
                   "the kit is created from the folder and reads the HmiLanguage.txt beside it", narrow(title));
      std::string other;
      for (std::size_t at = 0; at < reported.size();) {
        std::size_t end = reported.find('\n', at);
        std::string line = reported.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.find("No.Such.Global") == std::string::npos && other.empty()) other = line;
        at = end == std::string::npos ? reported.size() : end + 1;
      }
      checks.check(other.empty(), "every report is about the global object, none about the kit", other.substr(0, 300));
      SendMessageW(level, BM_CLICK, 0, 0);
      std::string bytes = kwtest::readFile(ini);
      bool ansi = bytes.find('\0') == std::string::npos && bytes.rfind("\xEF\xBB\xBF", 0) != 0 &&
                  bytes.rfind("\xFF\xFE", 0) != 0;
      checks.check(bytes.find("LogfileLevel=2") != std::string::npos && ansi && bytes.find(remark) != std::string::npos,
                   "the level the control writes lands in the INI, which stays in the ANSI code page, "
                   "its other bytes as they were",
                   format("%zu bytes", bytes.size()));
      kwtest::callTerminate(c.dispatch());
    }
    c.close();
  }
  testHostInTheFolder(folder);
  hr = selfRegister(ocx, "DllUnregisterServer");
  checks.check(SUCCEEDED(hr), "the copy unregisters", format("0x%08lx", hr));
  hr = selfRegister(kit, "DllUnregisterServer");
  checks.check(SUCCEEDED(hr), "the kit's copy unregisters", format("0x%08lx", hr));
}

}  // namespace

int wmain() {
  checks.check(SUCCEEDED(OleInitialize(nullptr)), "OleInitialize");
  controlInTheFolder();
  OleUninitialize();
  return checks.exitCode();
}
