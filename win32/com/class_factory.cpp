/*
 * Looks up a class by its CLSID in a table and hands out a COM factory for it. getClassObject
 * makes a ClassFactory around the entry's create function, and CreateInstance later forwards each
 * request to that function. The factory counts its own references and deletes itself when the
 * count reaches zero.
 */
#include "com/class_factory.h"

#include <new>

#include "com/errors.h"
#include "com/module.h"

namespace kw::win {

namespace {

class ClassFactory final : public IClassFactory {
 public:
  explicit ClassFactory(Creator create) : create_(create) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG refs = InterlockedDecrement(&refs_);
    if (refs == 0) delete this;
    return static_cast<ULONG>(refs);
  }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // An exception must not cross a COM call, so it is turned into an HRESULT.
    try {
      return create_(iid, object);
    } catch (...) {
      // An object whose construction fails reports why, as a method would.
      return failureResult(IID_IClassFactory);
    }
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) {
      lockServer();
    } else {
      unlockServer();
    }
    return S_OK;
  }

 private:
  Creator create_;
  volatile LONG refs_ = 1;
  ModuleReference module_;
};

}  // namespace

HRESULT getClassObject(const ClassEntry* classes, std::size_t count, REFCLSID clsid, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    if (*classes[i].clsid != clsid) continue;
    auto* factory = new (std::nothrow) ClassFactory(classes[i].create);
    if (!factory) return E_OUTOFMEMORY;
    HRESULT hr = factory->QueryInterface(iid, object);
    // The factory starts with one reference. A successful QueryInterface makes two and this leaves
    // the caller's one; a refused iid brings the count to zero and deletes the factory.
    factory->Release();
    return hr;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace kw::win
