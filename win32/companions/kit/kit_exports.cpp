// The entry points of HmiLanguage.dll, the stand-in language kit.
#include <initguid.h>

#include <windows.h>

#include "com/class_factory.h"
#include "com/module.h"
#include "com/registry.h"
#include "companions/kit/kit_objects.h"
#include "hmi_language.h"

namespace {

using namespace kw::win;

const ClassEntry kClasses[] = {{&CLSID_HmiLangSelect, createSelector}};

const ClassRegistration kRegistrations[] = {
    {&CLSID_HmiLangSelect, L"HMI language selector (stand-in)", L"HmiLanguageLib.HmiLangSelect",
     &LIBID_HmiLanguageLib, L"1.0"},
};

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    setModuleInstance(instance);
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return getClassObject(kClasses, 1, clsid, iid, object);
}

// The kit's language is the process's: it stays loaded.
extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return S_FALSE; }

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() { return registerServer(kRegistrations, 1); }

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() { return unregisterServer(kRegistrations, 1); }
