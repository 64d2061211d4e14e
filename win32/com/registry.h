#pragma once
// What DllRegisterServer writes for one class of this module, and the
// removal that takes all of it away again.
#include <windows.h>

#include <cstddef>

namespace kw::win {

struct ClassRegistration {
  const CLSID* clsid;
  const wchar_t* description;
  const wchar_t* progId;
  const GUID* typeLib;
  const wchar_t* typeLibVersion;
  // A control gets the Control key, the control category and MiscStatus.
  bool control = false;
  DWORD miscStatus = 0;
};

// Writes the class's keys under HKEY_CLASSES_ROOT for this module's file,
// apartment-threaded. On failure the keys written so far are removed.
HRESULT registerClass(const ClassRegistration& entry);
// Removes every key that registerClass writes; missing keys are no error.
HRESULT unregisterClass(const ClassRegistration& entry);

// The type library embedded in this module (resource TYPELIB 1).
HRESULT registerTypeLibrary();
HRESULT unregisterTypeLibrary();

// Both over a table of classes and the module's type library; a failed
// registration is undone.
HRESULT registerServer(const ClassRegistration* classes, std::size_t count);
HRESULT unregisterServer(const ClassRegistration* classes, std::size_t count);

}  // namespace kw::win
