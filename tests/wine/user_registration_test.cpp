// A control registered for the current user only (regsvr32 /n /i:user,
// user_registration.sh) is created from the user's keys alone: the ProgID
// gives the class, the class's InprocServer32 the file beside this program,
// apartment-threaded, whose class object makes a working control, and the
// user's type-library key names a file holding the control's library.
//
// Windows' HKEY_CLASSES_ROOT merges the user's classes over the machine's;
// Wine 8's COM reads the machine's only (CreateObject of a class registered
// only under HKEY_CURRENT_USER gives error 429 there). So the program follows
// the user's keys itself, as COM does for such a class.
#include <windows.h>
#include <oleauto.h>

#include <wrl/client.h>

#include <string>

#include "check.h"
#include "dispatch.h"
#include "kw_ocr.h"

using Microsoft::WRL::ComPtr;
using kwtest::format;

namespace {

kwtest::Checks checks;
const wchar_t kUserClasses[] = L"Software\\Classes\\";

std::wstring guidText(const GUID& guid) {
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

std::string narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

// A value of a key under HKEY_CURRENT_USER\Software\Classes; empty when missing.
std::wstring userValue(const std::wstring& key, const wchar_t* name = nullptr) {
  wchar_t text[MAX_PATH + 8] = {};
  DWORD size = sizeof text;
  if (RegGetValueW(HKEY_CURRENT_USER, (kUserClasses + key).c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) !=
      ERROR_SUCCESS)
    return {};
  return text;
}

std::wstring besideThisProgram(const wchar_t* file) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  return folder.substr(0, folder.find_last_of(L'\\') + 1) + file;
}

bool sameFile(const std::wstring& a, const std::wstring& b) {
  wchar_t fullA[MAX_PATH] = {};
  wchar_t fullB[MAX_PATH] = {};
  GetFullPathNameW(a.c_str(), MAX_PATH, fullA, nullptr);
  GetFullPathNameW(b.c_str(), MAX_PATH, fullB, nullptr);
  return !a.empty() && _wcsicmp(fullA, fullB) == 0;
}

using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

void createFromUserKeys() {
  std::wstring clsid = guidText(CLSID_OCR);
  std::wstring named = userValue(L"KW_OCR.OCR\\CLSID");
  checks.check(_wcsicmp(named.c_str(), clsid.c_str()) == 0, "the user's ProgID KW_OCR.OCR names the class OCR",
               narrow(named));
  std::wstring server = userValue(L"CLSID\\" + clsid + L"\\InprocServer32");
  std::wstring expected = besideThisProgram(L"KW_OCR.ocx");
  if (!checks.check(sameFile(server, expected), "the user's InprocServer32 names the KW_OCR.ocx of this build",
                    narrow(server)))
    return;
  std::wstring model = userValue(L"CLSID\\" + clsid + L"\\InprocServer32", L"ThreadingModel");
  checks.check(model == L"Apartment", "  apartment-threaded", narrow(model));

  HMODULE module = LoadLibraryW(server.c_str());
  auto getClassObject =
      module ? reinterpret_cast<GetClassObject>(GetProcAddress(module, "DllGetClassObject")) : nullptr;
  if (!checks.check(getClassObject != nullptr, "the file loads and has DllGetClassObject")) return;
  ComPtr<IClassFactory> factory;
  HRESULT hr = getClassObject(CLSID_OCR, IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf()));
  if (!checks.check(SUCCEEDED(hr), "it gives the class object of OCR", format("0x%08lX", hr))) return;
  ComPtr<IDispatch> control;
  hr = factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(control.GetAddressOf()));
  if (!checks.check(SUCCEEDED(hr) && control, "which creates a control", format("0x%08lX", hr))) return;
  VARIANT height;
  VariantInit(&height);
  hr = kwtest::getByName(control.Get(), L"AbsoluteHoehe", &height);
  checks.check(SUCCEEDED(hr) && height.vt == VT_I4 && height.lVal == 0,
               "  that answers AbsoluteHoehe by name (0 before Init)",
               format("0x%08lX, vt %d", hr, height.vt));
  VariantClear(&height);
}

void typeLibraryFromUserKeys() {
  std::wstring platform = sizeof(void*) == 8 ? L"win64" : L"win32";
  std::wstring file = userValue(L"TypeLib\\" + guidText(LIBID_XKW_OCR) + L"\\1.0\\0\\" + platform);
  ComPtr<ITypeLib> library;
  HRESULT hr = file.empty() ? E_FAIL : LoadTypeLibEx(file.c_str(), REGKIND_NONE, library.GetAddressOf());
  TLIBATTR* attr = nullptr;
  if (SUCCEEDED(hr)) hr = library->GetLibAttr(&attr);
  checks.check(SUCCEEDED(hr) && attr->guid == LIBID_XKW_OCR,
               "the user's TypeLib key (" + narrow(platform) + ") names a file with the library XKW_OCR",
               narrow(file) + format(" 0x%08lX", hr));
  if (attr) library->ReleaseTLibAttr(attr);
  std::wstring interfaceLibrary = userValue(L"Interface\\" + guidText(IID__OCR) + L"\\TypeLib");
  checks.check(_wcsicmp(interfaceLibrary.c_str(), guidText(LIBID_XKW_OCR).c_str()) == 0,
               "the user's interface key of _OCR names the library", narrow(interfaceLibrary));
}

}  // namespace

int wmain() {
  OleInitialize(nullptr);
  createFromUserKeys();
  typeLibraryFromUserKeys();
  OleUninitialize();
  return checks.exitCode();
}
