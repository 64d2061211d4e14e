#include "com/registry.h"

#include <objbase.h>
#include <oleauto.h>
#include <olectl.h>

#include <cwchar>
#include <string>

#include "com/module.h"

namespace kw::win {

namespace {

// The control category of the component categories.
const wchar_t kCatidControl[] = L"{40FC6ED4-2438-11CF-A3DB-080036F12502}";

std::wstring guidText(const GUID& guid) {
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

LONG setValue(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY handle = nullptr;
  LONG rc = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                            nullptr, &handle, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                      static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(handle);
  return rc;
}

LONG createKey(const std::wstring& key) {
  HKEY handle = nullptr;
  LONG rc = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                            nullptr, &handle, nullptr);
  if (rc == ERROR_SUCCESS) RegCloseKey(handle);
  return rc;
}

LONG removeTree(const std::wstring& key) {
  LONG rc = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
  if (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) {
    // RegDeleteTree leaves the key itself on some systems.
    LONG rc2 = RegDeleteKeyW(HKEY_CLASSES_ROOT, key.c_str());
    if (rc2 == ERROR_SUCCESS || rc2 == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    return rc2;
  }
  return rc;
}

HRESULT writeClass(const ClassRegistration& e) {
  std::wstring clsid = guidText(*e.clsid);
  std::wstring key = L"CLSID\\" + clsid;
  LONG rc = ERROR_SUCCESS;
  auto set = [&](const std::wstring& k, const wchar_t* name, const std::wstring& value) {
    if (rc == ERROR_SUCCESS) rc = setValue(k, name, value);
  };
  set(key, nullptr, e.description);
  set(key + L"\\InprocServer32", nullptr, modulePath());
  set(key + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
  if (e.progId) {
    set(key + L"\\ProgID", nullptr, e.progId);
    set(e.progId, nullptr, e.description);
    set(std::wstring(e.progId) + L"\\CLSID", nullptr, clsid);
  }
  if (e.typeLib) {
    set(key + L"\\TypeLib", nullptr, guidText(*e.typeLib));
    set(key + L"\\Version", nullptr, e.typeLibVersion);
  }
  if (e.control) {
    if (rc == ERROR_SUCCESS) rc = createKey(key + L"\\Control");
    if (rc == ERROR_SUCCESS) rc = createKey(key + L"\\Implemented Categories\\" + kCatidControl);
    set(key + L"\\MiscStatus", nullptr, L"0");
    set(key + L"\\MiscStatus\\1", nullptr, std::to_wstring(e.miscStatus));
  }
  return rc == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

// The file a platform's key of the library names; empty when there is none.
std::wstring registeredPath(const TLIBATTR* attr, const wchar_t* platform) {
  wchar_t version[32] = {};
  swprintf(version, 32, L"\\%x.%x\\%lx\\", attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid);
  std::wstring key = L"TypeLib\\" + guidText(attr->guid) + version + platform;
  wchar_t path[MAX_PATH + 8] = {};
  LONG size = sizeof path;
  if (RegQueryValueW(HKEY_CLASSES_ROOT, key.c_str(), path, &size) != ERROR_SUCCESS) return {};
  return path;
}

bool servedInOtherView(const std::wstring& clsid) {
  REGSAM other = sizeof(void*) == 8 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, (L"CLSID\\" + clsid + L"\\InprocServer32").c_str(), 0, KEY_READ | other,
                    &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

}  // namespace

HRESULT registerClass(const ClassRegistration& entry) {
  HRESULT hr = writeClass(entry);
  if (FAILED(hr)) unregisterClass(entry);
  return hr;
}

HRESULT unregisterClass(const ClassRegistration& entry) {
  std::wstring clsid = guidText(*entry.clsid);
  LONG rc = removeTree(L"CLSID\\" + clsid);
  // The 32-bit and the 64-bit registry view share the ProgID keys: they
  // go with the last build that serves the class.
  if (entry.progId && !servedInOtherView(clsid)) {
    LONG rc2 = removeTree(entry.progId);
    if (rc == ERROR_SUCCESS) rc = rc2;
  }
  return rc == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

HRESULT registerTypeLibrary() {
  ITypeLib* library = nullptr;
  HRESULT hr = LoadTypeLibEx(modulePath().c_str(), REGKIND_REGISTER, &library);
  if (FAILED(hr)) return SELFREG_E_TYPELIB;
  library->Release();
  return S_OK;
}

HRESULT unregisterTypeLibrary() {
  ITypeLib* library = nullptr;
  if (FAILED(LoadTypeLibEx(modulePath().c_str(), REGKIND_NONE, &library))) return SELFREG_E_TYPELIB;
  TLIBATTR* attr = nullptr;
  HRESULT hr = library->GetLibAttr(&attr);
  if (SUCCEEDED(hr)) {
    GUID libid = attr->guid;
    hr = UnRegisterTypeLib(libid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid, attr->syskind);
    // The 32-bit and the 64-bit build share the library's key, and the
    // unregistration takes the interface keys from both registry views:
    // the other build's library, still installed, is registered again.
    std::wstring other = registeredPath(attr, attr->syskind == SYS_WIN64 ? L"win32" : L"win64");
    library->ReleaseTLibAttr(attr);
    // Not registered is no error of an unregistration.
    if (hr == TYPE_E_REGISTRYACCESS || hr == TYPE_E_CANTLOADLIBRARY) hr = S_OK;
    ITypeLib* remaining = nullptr;
    if (!other.empty() && SUCCEEDED(LoadTypeLibEx(other.c_str(), REGKIND_REGISTER, &remaining))) remaining->Release();
    // The library's key goes with its last version.
    RegDeleteKeyW(HKEY_CLASSES_ROOT, (L"TypeLib\\" + guidText(libid)).c_str());
  }
  library->Release();
  return SUCCEEDED(hr) ? S_OK : SELFREG_E_TYPELIB;
}

HRESULT registerServer(const ClassRegistration* classes, std::size_t count) {
  HRESULT hr = registerTypeLibrary();
  for (std::size_t i = 0; SUCCEEDED(hr) && i < count; ++i) hr = registerClass(classes[i]);
  if (FAILED(hr)) unregisterServer(classes, count);
  return hr;
}

HRESULT unregisterServer(const ClassRegistration* classes, std::size_t count) {
  HRESULT result = S_OK;
  for (std::size_t i = 0; i < count; ++i) {
    HRESULT hr = unregisterClass(classes[i]);
    if (FAILED(hr)) result = hr;
  }
  HRESULT hr = unregisterTypeLibrary();
  if (FAILED(hr)) result = hr;
  return result;
}

}  // namespace kw::win
