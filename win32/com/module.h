#pragma once
// The loaded DLL: its instance handle and file, and the count of objects
// and server locks that keeps it from being unloaded.
#include <windows.h>

#include <string>

namespace kw::win {

void setModuleInstance(HINSTANCE instance);
HINSTANCE moduleInstance();
// The full name of this DLL's file.
std::wstring modulePath();

// Every live object and every IClassFactory::LockServer(TRUE) holds one.
void lockModule();
void unlockModule();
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
