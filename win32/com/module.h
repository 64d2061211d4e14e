#pragma once
// The loaded DLL: its instance handle and file, and the counts of objects
// and server locks that keep it from being unloaded.
#include <windows.h>

#include <string>

namespace kw::win {

void setModuleInstance(HINSTANCE instance);
HINSTANCE moduleInstance();
// The full name of this DLL's file.
std::wstring modulePath();

// Every live object holds one.
void lockModule();
void unlockModule();
// IClassFactory::LockServer, counted apart: an unlock without a lock is
// ignored, so a client's unmatched LockServer(FALSE) cannot keep the DLL
// loaded for good (nor unload it under a live object).
void lockServer();
void unlockServer();
bool moduleInUse();

// Holds the module for the life of an object.
class ModuleReference {
 public:
  ModuleReference() { lockModule(); }
  ModuleReference(const ModuleReference&) { lockModule(); }
  ModuleReference& operator=(const ModuleReference&) = default;
  ~ModuleReference() { unlockModule(); }
};

}  // namespace kw::win
