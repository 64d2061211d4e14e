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

// The machine's classes (HKEY_CLASSES_ROOT) or the current user's
// (HKEY_CURRENT_USER\Software\Classes, no administrator rights needed).
enum class RegistrationScope { machine, user };

// Writes the class's keys for this module's file, apartment-threaded. A
// ProgID that names another class stays as it is: the class is then
// registered under its CLSID only. On failure the keys written so far are
// removed.
HRESULT registerClass(const ClassRegistration& entry, RegistrationScope scope = RegistrationScope::machine);
// Removes every key that registerClass writes, the ProgID only while it
// names this class; missing keys are no error. A class whose
// InprocServer32 names another file (a second copy registered later) is
// left as it is, and so is a type library whose key names another file.
HRESULT unregisterClass(const ClassRegistration& entry, RegistrationScope scope = RegistrationScope::machine);

// The type library embedded in this module (resource TYPELIB 1).
HRESULT registerTypeLibrary(RegistrationScope scope = RegistrationScope::machine);
HRESULT unregisterTypeLibrary(RegistrationScope scope = RegistrationScope::machine);

// Both over a table of classes and the module's type library; a failed
// registration is undone.
HRESULT registerServer(const ClassRegistration* classes, std::size_t count,
                       RegistrationScope scope = RegistrationScope::machine);
HRESULT unregisterServer(const ClassRegistration* classes, std::size_t count,
                         RegistrationScope scope = RegistrationScope::machine);

// DllInstall: a command line "user" (any case) registers or unregisters in
// the current user's classes, an empty one in the machine's; anything else
// is E_INVALIDARG.
HRESULT installServer(BOOL install, const wchar_t* commandLine, const ClassRegistration* classes, std::size_t count);

}  // namespace kw::win
