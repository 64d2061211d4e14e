#pragma once
// Creation of an outside object by its ProgID, as CreateObject does it, or
// by its class identifier in braces.
#include <windows.h>
#include <objbase.h>

#include <wrl/client.h>

namespace kw::win {

// Throws ComError when the class is unknown or cannot give iid. A name in
// braces is a class identifier, anything else a ProgID.
// clsid, when given, receives the class identifier created.
void createByProgId(const wchar_t* progId, REFIID iid, void** object, CLSID* clsid = nullptr);

template <class T>
Microsoft::WRL::ComPtr<T> createByProgId(const wchar_t* progId) {
  Microsoft::WRL::ComPtr<T> object;
  createByProgId(progId, __uuidof(T), reinterpret_cast<void**>(object.GetAddressOf()));
  return object;
}

}  // namespace kw::win
