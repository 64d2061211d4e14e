#pragma once
// A test program's watch over what a loaded module calls: one of its
// imports pointed at a function of the test.
#include <windows.h>

#include <cstring>
#include <set>

namespace kwtest {

// One import of a module and the test's function to point it at.
struct Import {
  const char* library;
  const char* function;
  void* replacement;
};

// Points an import of a module at another function; false when the module
// does not import it.
inline bool redirectImport(HMODULE module, const char* library, const char* function, void* replacement) {
  auto* base = reinterpret_cast<BYTE*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!imports.VirtualAddress) return false;
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
    if (_stricmp(reinterpret_cast<char*>(base + d->Name), library) != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<char*>(byName->Name), function) != 0) continue;
      DWORD protection = 0;
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
      return true;
    }
  }
  return false;
}

// The fonts, pens, brushes and device contexts that a module holds, seen
// through its imports; the calls go on to the system's functions.
struct GdiWatch {
  static inline std::set<HGDIOBJ> live;
  static inline unsigned long created = 0;

  // False when the module imports neither CreateFontW nor DeleteObject.
  static bool watch(HMODULE module) {
    const Import watched[] = {
        {"user32.dll", "GetDC", reinterpret_cast<void*>(getDC)},
        {"user32.dll", "ReleaseDC", reinterpret_cast<void*>(releaseDC)},
        {"gdi32.dll", "CreateFontW", reinterpret_cast<void*>(createFontW)},
        {"gdi32.dll", "CreatePen", reinterpret_cast<void*>(createPen)},
        {"gdi32.dll", "CreateSolidBrush", reinterpret_cast<void*>(createSolidBrush)},
        {"gdi32.dll", "DeleteObject", reinterpret_cast<void*>(deleteObject)},
    };
    bool fonts = false, deletes = false;
    for (const Import& i : watched) {
      bool redirected = redirectImport(module, i.library, i.function, i.replacement);
      if (i.replacement == reinterpret_cast<void*>(createFontW)) fonts = redirected;
      if (i.replacement == reinterpret_cast<void*>(deleteObject)) deletes = redirected;
    }
    return fonts && deletes;
  }

 private:
  template <class H>
  static H seen(H handle) {
    if (handle) {
      live.insert(handle);
      ++created;
    }
    return handle;
  }
  static HFONT WINAPI createFontW(int h, int w, int e, int o, int weight, DWORD i, DWORD u, DWORD s, DWORD c, DWORD op,
                                  DWORD cp, DWORD q, DWORD pf, LPCWSTR face) {
    return seen(CreateFontW(h, w, e, o, weight, i, u, s, c, op, cp, q, pf, face));
  }
  static HPEN WINAPI createPen(int style, int width, COLORREF color) { return seen(CreatePen(style, width, color)); }
  static HBRUSH WINAPI createSolidBrush(COLORREF color) { return seen(CreateSolidBrush(color)); }
  static BOOL WINAPI deleteObject(HGDIOBJ object) {
    BOOL ok = DeleteObject(object);
    if (ok) live.erase(object);
    return ok;
  }
  static HDC WINAPI getDC(HWND window) { return seen(GetDC(window)); }
  static int WINAPI releaseDC(HWND window, HDC dc) {
    int released = ReleaseDC(window, dc);
    if (released) live.erase(dc);
    return released;
  }
};

}  // namespace kwtest
