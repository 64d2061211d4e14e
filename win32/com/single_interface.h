#pragma once
// A small helper object of one interface that no class object creates (an
// enumerator, an event sink): its own reference count, and the module held
// while it lives.
#include <windows.h>
#include <unknwn.h>

#include "com/module.h"

namespace kw::win {

template <class Interface>
class SingleInterface : public Interface {
 public:
  SingleInterface() = default;
  SingleInterface(const SingleInterface&) = delete;
  SingleInterface& operator=(const SingleInterface&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || answers(iid)) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG refs = --refs_;
    if (refs == 0) delete this;
    return refs;
  }

 protected:
  virtual ~SingleInterface() = default;
  // The identifiers, besides IID_IUnknown, under which the object is Interface.
  virtual bool answers(REFIID iid) const { return iid == __uuidof(Interface); }

 private:
  ULONG refs_ = 1;
  ModuleReference module_;
};

}  // namespace kw::win
