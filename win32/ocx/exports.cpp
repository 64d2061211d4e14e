// The four entry points of the in-process server KW_OCR.ocx.
#include <windows.h>

#include "com/class_factory.h"
#include "com/module.h"
#include "com/registry.h"
#include "host/window_timer.h"
#include "com/typed_dispatch.h"
#include "ocx/module_state.h"
#include "ocx/ocr_object.h"
#include "surface/surface_window.h"

namespace {

using namespace kw::win;

const ClassEntry kClasses[] = {{&CLSID_OCR, createOcrObject}};

const ClassRegistration kRegistrations[] = {
    {&CLSID_OCR, L"KW_OCR.OCR", L"KW_OCR.OCR", &LIBID_XKW_OCR, L"1.0", true, kOcrMiscStatus},
};

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    setModuleInstance(instance);
    DisableThreadLibraryCalls(instance);
  } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    // Unloaded while the process goes on: our window classes must not stay
    // behind pointing into the unloaded code.
    releaseTimerWindowClass();
    SurfaceWindow::unregisterClasses();
  }
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return getClassObject(kClasses, 1, clsid, iid, object);
}

// The last chance to let go of the module-wide state while COM may still
// call out: once this answers S_OK the library may be unloaded. COM asks in
// each apartment that loaded us; each lets go of its own state only.
extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  HRESULT hr = releaseModuleState();
  if (hr == S_OK) releaseModuleTypeLibrary();
  return hr;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() { return registerServer(kRegistrations, 1); }

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() { return unregisterServer(kRegistrations, 1); }

// regsvr32 /n /i:user registers for the current user only (no administrator rights).
extern "C" HRESULT STDAPICALLTYPE DllInstall(BOOL install, LPCWSTR commandLine) {
  return installServer(install, commandLine, kRegistrations, 1);
}
