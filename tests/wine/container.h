#pragma once
// Wine's ATL container, as the container tests host the control in it:
// atl.dll loaded at run time, its three entry points looked up by name.
#include <windows.h>
#include <objidl.h>

namespace kwtest {

struct AtlContainer {
  BOOL(WINAPI* init)() = nullptr;
  HRESULT(WINAPI* create)(LPCOLESTR, HWND, IStream*, IUnknown**) = nullptr;
  HRESULT(WINAPI* get)(HWND, IUnknown**) = nullptr;

  // Loads atl.dll and registers its window class; false when a piece is missing.
  bool load() {
    HMODULE atl = LoadLibraryW(L"atl.dll");
    if (!atl) return false;
    init = reinterpret_cast<decltype(init)>(GetProcAddress(atl, "AtlAxWinInit"));
    create = reinterpret_cast<decltype(create)>(GetProcAddress(atl, "AtlAxCreateControl"));
    get = reinterpret_cast<decltype(get)>(GetProcAddress(atl, "AtlAxGetControl"));
    if (!init || !create || !get) return false;
    init();
    return true;
  }
};

}  // namespace kwtest
