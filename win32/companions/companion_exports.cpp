// The entry points of every companion DLL, over the tables it defines.
#include <windows.h>

#include "com/class_factory.h"
#include "com/module.h"
#include "com/registry.h"
#include "companions/companion_server.h"

using kw::win::companionServer;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    kw::win::setModuleInstance(instance);
    // DllMain acts on process attach alone, so the notices for starting and ending threads can be
    // switched off.
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return kw::win::getClassObject(companionServer().classes, companionServer().count, clsid, iid, object);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  // The condition covers both tests: S_FALSE, which keeps the DLL loaded, is the answer if either
  // one holds.
  return companionServer().staysLoaded || kw::win::moduleInUse() ? S_FALSE : S_OK;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  // One count serves this table and the class table alike, since CompanionServer's constructor
  // accepts only tables of equal length.
  return kw::win::registerServer(companionServer().registrations, companionServer().count);
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  return kw::win::unregisterServer(companionServer().registrations, companionServer().count);
}

extern "C" HRESULT STDAPICALLTYPE DllInstall(BOOL install, LPCWSTR commandLine) {
  return kw::win::installServer(install, commandLine, companionServer().registrations, companionServer().count);
}
