#pragma once
// The class object of one creatable class.
#include <windows.h>
#include <unknwn.h>

#include <cstddef>
#include <new>

namespace kw::win {

// Creates a new object and asks it for iid.
using Creator = HRESULT (*)(REFIID iid, void** object);

struct ClassEntry {
  const CLSID* clsid;
  Creator create;
};

// DllGetClassObject over a table of classes.
HRESULT getClassObject(const ClassEntry* classes, std::size_t count, REFCLSID clsid, REFIID iid, void** object);

// The usual creator: a new T, asked for iid, released once.
template <class T>
HRESULT createObject(REFIID iid, void** object) {
  T* created = new (std::nothrow) T();
  if (!created) return E_OUTOFMEMORY;
  HRESULT hr = created->QueryInterface(iid, object);
  created->Release();
  return hr;
}

}  // namespace kw::win
