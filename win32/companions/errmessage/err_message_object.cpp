// The error-message component: every report appended as one line to a
// file, the ErrMessage.log beside this DLL unless KW_ERRMESSAGE_FILE names
// another. Fields in order, separated by tabs: number, description, source,
// report text, first call (true/false), the object that took the report
// ("object 1" for the process's first); UTF-8, CR LF. SimReportCount tells
// how many reports this process's objects have received.
#include <initguid.h>

#include <windows.h>

#include <string>

#include "com/class_factory.h"
#include "com/dual_object.h"
#include "com/errors.h"
#include "com/module.h"
#include "com/registry.h"
#include "com/strings.h"
#include "companions/companion_server.h"
#include "err_message.h"

namespace kw::win {

namespace {

std::wstring reportFile() {
  wchar_t configured[MAX_PATH * 2] = {};
  DWORD length = GetEnvironmentVariableW(L"KW_ERRMESSAGE_FILE", configured, MAX_PATH * 2);
  if (length > 0 && length < MAX_PATH * 2) return configured;
  std::wstring path = modulePath();
  std::size_t slash = path.find_last_of(L"\\/");
  return (slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1)) + L"ErrMessage.log";
}

// Tabs and line breaks inside a field would break the line format.
std::string field(const String& text) {
  std::string out = utf8(text);
  for (char& c : out)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return out;
}

// Objects created in this process so far, on any thread.
volatile LONG objectsCreated = 0;
// Calls of ErrMessage received in this process, on any object.
volatile LONG reportsReceived = 0;

class ErrMessageObject final : public DualObject<IErrMessage> {
 public:
  HRESULT STDMETHODCALLTYPE ErrMessage(double* number, BSTR* description, BSTR* source, BSTR reportText,
                                       VARIANT_BOOL firstCall) override {
    InterlockedIncrement(&reportsReceived);
    return comMethod(IID_IErrMessage, [&] {
      if (!number || !description || !source) return E_POINTER;
      char numberText[64];
      snprintf(numberText, sizeof numberText, "%.15g", *number);
      std::string line = std::string(numberText) + "\t" + field(fromBstr(*description)) + "\t" +
                         field(fromBstr(*source)) + "\t" + field(fromBstr(reportText)) + "\t" +
                         (firstCall != VARIANT_FALSE ? "true" : "false") + "\tobject " + std::to_string(serial_) +
                         "\r\n";
      HANDLE file = CreateFileW(reportFile().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
      DWORD written = 0;
      BOOL ok = WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
      CloseHandle(file);
      return ok && written == line.size() ? S_OK : E_FAIL;
    });
  }

  HRESULT STDMETHODCALLTYPE get_SimReportCount(LONG* count) override {
    if (!count) return E_POINTER;
    *count = InterlockedCompareExchange(&reportsReceived, 0, 0);
    return S_OK;
  }

 private:
  LONG serial_ = InterlockedIncrement(&objectsCreated);
};

const ClassEntry kClasses[] = {{&CLSID_ErrMessage, createObject<ErrMessageObject>}};

const ClassRegistration kRegistrations[] = {
    {&CLSID_ErrMessage, L"Error-message component (stand-in)", L"ErrMessageLib.ErrMessage", &LIBID_ErrMessageLib,
     L"1.0"},
};

// Unloaded once no object and no lock holds it.
constexpr CompanionServer kServer(kClasses, kRegistrations, false);

}  // namespace

const CompanionServer& companionServer() { return kServer; }

}  // namespace kw::win
