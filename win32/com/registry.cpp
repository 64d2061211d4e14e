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
// The marshalers of dispinterfaces and of the type library's other interfaces.
const wchar_t kDispatchMarshaler[] = L"{00020420-0000-0000-C000-000000000046}";
const wchar_t kTypeLibMarshaler[] = L"{00020424-0000-0000-C000-000000000046}";

// Where a scope's keys are: a root and the path of the classes under it.
struct Classes {
  HKEY root;
  const wchar_t* base;
  std::wstring operator()(const std::wstring& key) const {
    if (!*base) return key;
    return key.empty() ? std::wstring(base) : base + (L"\\" + key);
  }
};

Classes classesOf(RegistrationScope scope) {
  if (scope == RegistrationScope::user) return {HKEY_CURRENT_USER, L"Software\\Classes"};
  return {HKEY_CLASSES_ROOT, L""};
}

// The other build's registry view.
REGSAM otherView() { return sizeof(void*) == 8 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY; }

std::wstring guidText(const GUID& guid) {
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

// Creates the key, with those above it, and opens it for writing.
LONG createKey(const Classes& classes, const std::wstring& key, HKEY* handle) {
  return RegCreateKeyExW(classes.root, classes(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                         handle, nullptr);
}

LONG setValue(const Classes& classes, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY handle = nullptr;
  LONG rc = createKey(classes, key, &handle);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                      static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(handle);
  return rc;
}

LONG createKey(const Classes& classes, const std::wstring& key) {
  HKEY handle = nullptr;
  LONG rc = createKey(classes, key, &handle);
  if (rc == ERROR_SUCCESS) RegCloseKey(handle);
  return rc;
}

LONG removeTree(HKEY root, const std::wstring& key) {
  LONG rc = RegDeleteTreeW(root, key.c_str());
  if (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) {
    // RegDeleteTree leaves the key itself on some systems.
    LONG rc2 = RegDeleteKeyW(root, key.c_str());
    if (rc2 == ERROR_SUCCESS || rc2 == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    return rc2;
  }
  return rc;
}

LONG removeTree(const Classes& classes, const std::wstring& key) { return removeTree(classes.root, classes(key)); }

bool keyExists(HKEY root, const std::wstring& key, REGSAM view = 0) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | view, &handle) != ERROR_SUCCESS) return false;
  RegCloseKey(handle);
  return true;
}

// The default value of a key; empty when there is none.
std::wstring defaultValue(HKEY root, const std::wstring& key) {
  LONG size = 0;
  if (RegQueryValueW(root, key.c_str(), nullptr, &size) != ERROR_SUCCESS || size <= 0) return {};
  std::wstring text(static_cast<std::size_t>(size) / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<LONG>(text.size() * sizeof(wchar_t));
  if (RegQueryValueW(root, key.c_str(), text.data(), &size) != ERROR_SUCCESS) return {};
  text.resize(wcsnlen(text.c_str(), text.size()));
  return text;
}

// A file name as the system resolves it: variables expanded, relative parts
// and short names made long. Unchanged where the file is gone.
std::wstring canonicalPath(std::wstring path) {
  // RegisterTypeLib writes the file name in its long form, \\?\C:\...
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0)
    path = L"\\\\" + path.substr(8);
  else if (path.rfind(L"\\\\?\\", 0) == 0)
    path = path.substr(4);
  std::wstring expanded = path;
  DWORD size = ExpandEnvironmentStringsW(path.c_str(), nullptr, 0);
  if (size > 0) {
    expanded.assign(size, L'\0');
    ExpandEnvironmentStringsW(path.c_str(), expanded.data(), size);
    expanded.resize(wcsnlen(expanded.c_str(), expanded.size()));
  }
  std::wstring full(MAX_PATH, L'\0');
  DWORD length = GetFullPathNameW(expanded.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length >= full.size()) {
    full.assign(length, L'\0');
    length = GetFullPathNameW(expanded.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (length == 0 || length >= full.size()) return expanded;
  full.resize(length);
  std::wstring longName(MAX_PATH, L'\0');
  length = GetLongPathNameW(full.c_str(), longName.data(), static_cast<DWORD>(longName.size()));
  if (length >= longName.size()) {
    longName.assign(length, L'\0');
    length = GetLongPathNameW(full.c_str(), longName.data(), static_cast<DWORD>(longName.size()));
  }
  if (length == 0 || length >= longName.size()) return full;
  longName.resize(length);
  return longName;
}

// Whether a registered file name is this module's file. An empty name (a
// registration broken off before the file was written) counts as ours.
bool namesThisModule(const std::wstring& registered) {
  if (registered.empty()) return true;
  return CompareStringOrdinal(canonicalPath(registered).c_str(), -1, canonicalPath(modulePath()).c_str(), -1, TRUE) ==
         CSTR_EQUAL;
}

// Whom an existing ProgID key gives its class to.
enum class Claim { none, ours, other };

Claim claimOf(HKEY root, const std::wstring& progIdKey, const std::wstring& clsid) {
  std::wstring named = defaultValue(root, progIdKey + L"\\CLSID");
  if (!named.empty()) return _wcsicmp(named.c_str(), clsid.c_str()) == 0 ? Claim::ours : Claim::other;
  // A version-independent ProgID of another server, pointing at its current one.
  if (keyExists(root, progIdKey + L"\\CurVer")) return Claim::other;
  return Claim::none;
}

// A ProgID that names another class belongs to the server installed under
// it. The machine's key counts for the user's too: a user's key would hide
// it from that user.
bool mayClaim(const wchar_t* progId, const std::wstring& clsid, RegistrationScope scope) {
  Classes classes = classesOf(scope);
  if (claimOf(classes.root, classes(progId), clsid) == Claim::other) return false;
  return scope == RegistrationScope::machine || claimOf(HKEY_CLASSES_ROOT, progId, clsid) != Claim::other;
}

HRESULT writeClass(const ClassRegistration& e, RegistrationScope scope) {
  Classes classes = classesOf(scope);
  std::wstring clsid = guidText(*e.clsid);
  std::wstring key = L"CLSID\\" + clsid;
  LONG rc = ERROR_SUCCESS;
  auto set = [&](const std::wstring& k, const wchar_t* name, const std::wstring& value) {
    if (rc == ERROR_SUCCESS) rc = setValue(classes, k, name, value);
  };
  set(key, nullptr, e.description);
  set(key + L"\\InprocServer32", nullptr, modulePath());
  set(key + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
  if (e.progId && mayClaim(e.progId, clsid, scope)) {
    // The class first: a ProgID key that a failure leaves half written
    // still names this class, and the undoing takes it away.
    set(std::wstring(e.progId) + L"\\CLSID", nullptr, clsid);
    set(e.progId, nullptr, e.description);
    set(key + L"\\ProgID", nullptr, e.progId);
  }
  if (e.typeLib) {
    set(key + L"\\TypeLib", nullptr, guidText(*e.typeLib));
    set(key + L"\\Version", nullptr, e.typeLibVersion);
  }
  if (e.control) {
    if (rc == ERROR_SUCCESS) rc = createKey(classes, key + L"\\Control");
    if (rc == ERROR_SUCCESS) rc = createKey(classes, key + L"\\Implemented Categories\\" + kCatidControl);
    set(key + L"\\MiscStatus", nullptr, L"0");
    set(key + L"\\MiscStatus\\1", nullptr, std::to_wstring(e.miscStatus));
  }
  return rc == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

const wchar_t* platformName(SYSKIND kind) { return kind == SYS_WIN64 ? L"win64" : L"win32"; }
const wchar_t* otherPlatformName(SYSKIND kind) { return kind == SYS_WIN64 ? L"win32" : L"win64"; }

// TypeLib\{libid}\major.minor, the key of one version of a library.
std::wstring versionKey(const TLIBATTR* attr) {
  wchar_t version[16] = {};
  swprintf(version, 16, L"%x.%x", attr->wMajorVerNum, attr->wMinorVerNum);
  return L"TypeLib\\" + guidText(attr->guid) + L"\\" + version;
}

std::wstring platformKey(const TLIBATTR* attr, const wchar_t* platform) {
  wchar_t lcid[16] = {};
  swprintf(lcid, 16, L"%lx", attr->lcid);
  return versionKey(attr) + L"\\" + lcid + L"\\" + platform;
}

// The file a platform's key of the library names; empty when there is none.
std::wstring registeredPath(const Classes& classes, const TLIBATTR* attr, const wchar_t* platform) {
  return defaultValue(classes.root, classes(platformKey(attr, platform)));
}

bool servedInOtherView(const Classes& classes, const std::wstring& clsid) {
  return keyExists(classes.root, classes(L"CLSID\\" + clsid + L"\\InprocServer32"), otherView());
}

// The interfaces a library's registration names under Interface: the
// dispinterfaces and the Automation-compatible ones, each with its marshaler.
template <typename Visit>
void forEachAutomationInterface(ITypeLib* library, Visit visit) {
  UINT count = library->GetTypeInfoCount();
  for (UINT i = 0; i < count; ++i) {
    ITypeInfo* info = nullptr;
    if (FAILED(library->GetTypeInfo(i, &info))) continue;
    TYPEATTR* attr = nullptr;
    if (SUCCEEDED(info->GetTypeAttr(&attr))) {
      bool dispatch = attr->typekind == TKIND_DISPATCH;
      bool dual = (attr->wTypeFlags & TYPEFLAG_FDUAL) != 0;
      if (dispatch || (attr->typekind == TKIND_INTERFACE && (dual || (attr->wTypeFlags & TYPEFLAG_FOLEAUTOMATION)))) {
        BSTR name = nullptr;
        library->GetDocumentation(static_cast<INT>(i), &name, nullptr, nullptr, nullptr);
        visit(guidText(attr->guid), name ? name : L"", dispatch && !dual ? kDispatchMarshaler : kTypeLibMarshaler);
        SysFreeString(name);
      }
      info->ReleaseTypeAttr(attr);
    }
    info->Release();
  }
}

// The user's keys of the library are written here: RegisterTypeLib writes
// the machine's; Wine's RegisterTypeLibForUser does too, and with
// HKEY_CLASSES_ROOT overridden it still writes the interface keys into the
// machine's other view.
HRESULT writeUserTypeLibrary(ITypeLib* library, const TLIBATTR* attr) {
  Classes classes = classesOf(RegistrationScope::user);
  std::wstring libid = guidText(attr->guid);
  std::wstring version = versionKey(attr);
  std::wstring file = modulePath();
  BSTR name = nullptr;
  BSTR doc = nullptr;
  library->GetDocumentation(-1, &name, &doc, nullptr, nullptr);
  LONG rc = setValue(classes, version, nullptr, doc && *doc ? doc : name ? name : L"");
  SysFreeString(name);
  SysFreeString(doc);
  auto set = [&](const std::wstring& k, const wchar_t* value, const std::wstring& text) {
    if (rc == ERROR_SUCCESS) rc = setValue(classes, k, value, text);
  };
  set(platformKey(attr, platformName(attr->syskind)), nullptr, file);
  set(version + L"\\FLAGS", nullptr, std::to_wstring(attr->wLibFlags));
  set(version + L"\\HELPDIR", nullptr, file.substr(0, file.find_last_of(L'\\')));
  std::wstring versionText = version.substr(version.find_last_of(L'\\') + 1);
  forEachAutomationInterface(library, [&](const std::wstring& iid, const wchar_t* interfaceName,
                                          const wchar_t* marshaler) {
    std::wstring key = L"Interface\\" + iid;
    set(key, nullptr, interfaceName);
    set(key + L"\\ProxyStubClsid", nullptr, marshaler);
    set(key + L"\\ProxyStubClsid32", nullptr, marshaler);
    set(key + L"\\TypeLib", nullptr, libid);
    set(key + L"\\TypeLib", L"Version", versionText);
  });
  return rc == ERROR_SUCCESS ? S_OK : SELFREG_E_TYPELIB;
}

HRESULT removeUserTypeLibrary(ITypeLib* library, const TLIBATTR* attr) {
  Classes classes = classesOf(RegistrationScope::user);
  if (!namesThisModule(registeredPath(classes, attr, platformName(attr->syskind)))) return S_OK;
  LONG rc = removeTree(classes, platformKey(attr, platformName(attr->syskind)));
  // The other build, registered for the user too, keeps the library.
  if (!registeredPath(classes, attr, otherPlatformName(attr->syskind)).empty()) return S_OK;
  std::wstring libid = guidText(attr->guid);
  // Both views: a 32-bit and a 64-bit registration each wrote its own.
  forEachAutomationInterface(library, [&](const std::wstring& iid, const wchar_t*, const wchar_t*) {
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
      HKEY interfaces = nullptr;
      if (RegOpenKeyExW(classes.root, classes(L"Interface").c_str(), 0, KEY_READ | KEY_WRITE | view, &interfaces) !=
          ERROR_SUCCESS)
        continue;
      // Only the keys that name this library: another may hold the interface.
      if (_wcsicmp(defaultValue(interfaces, iid + L"\\TypeLib").c_str(), libid.c_str()) == 0) {
        LONG removed = removeTree(interfaces, iid);
        if (rc == ERROR_SUCCESS) rc = removed;
      }
      RegCloseKey(interfaces);
    }
  });
  LONG removed = removeTree(classes, versionKey(attr));
  if (rc == ERROR_SUCCESS) rc = removed;
  // The library's key goes with its last version.
  RegDeleteKeyW(classes.root, classes(L"TypeLib\\" + libid).c_str());
  return rc == ERROR_SUCCESS ? S_OK : SELFREG_E_TYPELIB;
}

// A profile that had no classes of its own is left with none.
void removeIfEmpty(const Classes& classes, const std::wstring& key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(classes.root, classes(key).c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return;
  DWORD subkeys = 1;
  DWORD values = 1;
  LONG rc = RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr);
  RegCloseKey(handle);
  if (rc == ERROR_SUCCESS && subkeys == 0 && values == 0) RegDeleteKeyW(classes.root, classes(key).c_str());
}

// The module's library with its attributes, for the user's registration.
template <typename Use>
HRESULT withOwnLibrary(Use use) {
  ITypeLib* library = nullptr;
  if (FAILED(LoadTypeLibEx(modulePath().c_str(), REGKIND_NONE, &library))) return SELFREG_E_TYPELIB;
  TLIBATTR* attr = nullptr;
  HRESULT hr = library->GetLibAttr(&attr);
  if (SUCCEEDED(hr)) {
    hr = use(library, attr);
    library->ReleaseTLibAttr(attr);
  }
  library->Release();
  return SUCCEEDED(hr) ? S_OK : SELFREG_E_TYPELIB;
}

}  // namespace

HRESULT registerClass(const ClassRegistration& entry, RegistrationScope scope) {
  HRESULT hr = writeClass(entry, scope);
  if (FAILED(hr)) unregisterClass(entry, scope);
  return hr;
}

HRESULT unregisterClass(const ClassRegistration& entry, RegistrationScope scope) {
  Classes classes = classesOf(scope);
  std::wstring clsid = guidText(*entry.clsid);
  // Another copy of this file, registered later, serves the class now: its
  // registration is not ours to take.
  if (!namesThisModule(defaultValue(classes.root, classes(L"CLSID\\" + clsid + L"\\InprocServer32")))) return S_OK;
  LONG rc = removeTree(classes, L"CLSID\\" + clsid);
  // Only a ProgID that names this class is ours. The 32-bit and the 64-bit
  // registry view share the ProgID keys: they go with the last build that
  // serves the class.
  if (entry.progId && claimOf(classes.root, classes(entry.progId), clsid) == Claim::ours &&
      !servedInOtherView(classes, clsid)) {
    LONG rc2 = removeTree(classes, entry.progId);
    if (rc == ERROR_SUCCESS) rc = rc2;
  }
  return rc == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

HRESULT registerTypeLibrary(RegistrationScope scope) {
  if (scope == RegistrationScope::user) return withOwnLibrary(writeUserTypeLibrary);
  ITypeLib* library = nullptr;
  HRESULT hr = LoadTypeLibEx(modulePath().c_str(), REGKIND_REGISTER, &library);
  if (FAILED(hr)) return SELFREG_E_TYPELIB;
  library->Release();
  return S_OK;
}

HRESULT unregisterTypeLibrary(RegistrationScope scope) {
  if (scope == RegistrationScope::user) return withOwnLibrary(removeUserTypeLibrary);
  return withOwnLibrary([](ITypeLib*, const TLIBATTR* attr) {
    if (!namesThisModule(registeredPath(classesOf(RegistrationScope::machine), attr, platformName(attr->syskind))))
      return S_OK;
    HRESULT hr = UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid, attr->syskind);
    // Not registered is no error of an unregistration.
    if (hr == TYPE_E_REGISTRYACCESS || hr == TYPE_E_CANTLOADLIBRARY) hr = S_OK;
    // The 32-bit and the 64-bit build share the library's key, and the
    // unregistration takes the interface keys from both registry views:
    // the other build's library, still installed, is registered again.
    std::wstring other = registeredPath(classesOf(RegistrationScope::machine), attr, otherPlatformName(attr->syskind));
    ITypeLib* remaining = nullptr;
    if (!other.empty() && SUCCEEDED(LoadTypeLibEx(other.c_str(), REGKIND_REGISTER, &remaining))) remaining->Release();
    // The library's key goes with its last version.
    RegDeleteKeyW(HKEY_CLASSES_ROOT, (L"TypeLib\\" + guidText(attr->guid)).c_str());
    return hr;
  });
}

HRESULT registerServer(const ClassRegistration* classes, std::size_t count, RegistrationScope scope) {
  HRESULT hr = registerTypeLibrary(scope);
  for (std::size_t i = 0; SUCCEEDED(hr) && i < count; ++i) hr = registerClass(classes[i], scope);
  if (FAILED(hr)) unregisterServer(classes, count, scope);
  return hr;
}

HRESULT unregisterServer(const ClassRegistration* classes, std::size_t count, RegistrationScope scope) {
  HRESULT result = S_OK;
  for (std::size_t i = 0; i < count; ++i) {
    HRESULT hr = unregisterClass(classes[i], scope);
    if (FAILED(hr)) result = hr;
  }
  HRESULT hr = unregisterTypeLibrary(scope);
  if (FAILED(hr)) result = hr;
  if (scope == RegistrationScope::user) {
    Classes user = classesOf(scope);
    for (const wchar_t* key : {L"CLSID", L"Interface", L"TypeLib", L""}) removeIfEmpty(user, key);
  }
  return result;
}

HRESULT installServer(BOOL install, const wchar_t* commandLine, const ClassRegistration* classes, std::size_t count) {
  RegistrationScope scope = RegistrationScope::machine;
  if (commandLine && *commandLine) {
    if (_wcsicmp(commandLine, L"user") != 0) return E_INVALIDARG;
    scope = RegistrationScope::user;
  }
  return install ? registerServer(classes, count, scope) : unregisterServer(classes, count, scope);
}

}  // namespace kw::win
