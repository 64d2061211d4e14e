// The entry points of VSXServer.dll, the simulated variable server.
#include <initguid.h>

#include <windows.h>

#include "com/class_factory.h"
#include "com/module.h"
#include "com/registry.h"
#include "companions/vsx/vsx_objects.h"
#include "vsx_server.h"

namespace {

using namespace kw::win;

const ClassEntry kClasses[] = {
    {&CLSID_VSXGlobal, createGlobal},
    {&CLSID_VSXServer, createServer},
    {&CLSID_VSXStation, createStation},
    {&CLSID_VSXDataAccess, createDataAccess},
};

const ClassRegistration kRegistrations[] = {
    {&CLSID_VSXGlobal, L"VSX global object (simulated)", L"VSXServerLib.VSXGlobal", &LIBID_VSXServerLib, L"1.0"},
    {&CLSID_VSXServer, L"VSX server (simulated)", L"VSXServerLib.VSXServer", &LIBID_VSXServerLib, L"1.0"},
    {&CLSID_VSXStation, L"VSX station (simulated)", L"VSXServerLib.VSXStation", &LIBID_VSXServerLib, L"1.0"},
    {&CLSID_VSXDataAccess, L"VSX data access (simulated)", L"VSXServerLib.VSXDataAccess", &LIBID_VSXServerLib,
     L"1.0"},
};

constexpr std::size_t kCount = sizeof kClasses / sizeof kClasses[0];

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    setModuleInstance(instance);
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return getClassObject(kClasses, kCount, clsid, iid, object);
}

// The simulation lives as long as the process: a test reads it after the
// control has let go of every object, so the DLL stays loaded.
extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return S_FALSE; }

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() { return registerServer(kRegistrations, kCount); }

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() { return unregisterServer(kRegistrations, kCount); }
