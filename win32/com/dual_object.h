#pragma once
// A plain COM object with one dual interface whose IDispatch goes through
// this module's type library, with error information for that interface.
// Further interfaces (a connection point container, class information) are
// added as bases and answered by queryExtra. An interface that is not dual
// gives no IDispatch, unless IDispatch is one of the extra bases: its names
// are then those of the dispatch interface names, each called through the
// object's interface.
#include <windows.h>
#include <oaidl.h>

#include <type_traits>

#include "com/module.h"
#include "com/typed_dispatch.h"

namespace kw::win {

template <class Interface, class... Extra>
class DualObject : public Interface, public ISupportErrorInfo, public Extra... {
 public:
  explicit DualObject(REFIID names = IID_NULL) : dispatch_(__uuidof(Interface), names) {}
  DualObject(const DualObject&) = delete;
  DualObject& operator=(const DualObject&) = delete;
  virtual ~DualObject() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    void* found = nullptr;
    if (iid == IID_IUnknown || iid == __uuidof(Interface)) {
      found = static_cast<Interface*>(this);
    } else if (iid == IID_IDispatch) {
      found = dispatch();
    } else if (iid == IID_ISupportErrorInfo) {
      found = static_cast<ISupportErrorInfo*>(this);
    } else {
      found = queryExtra(iid);
    }
    *object = found;
    if (!found) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG refs = --refs_;
    if (refs == 0) {
      refs_ = 1;  // calls out of the destructor may take and drop references
      delete this;
    }
    return refs;
  }

  // Not marked override: without an IDispatch among the bases they override nothing.
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) { return dispatch_.GetTypeInfoCount(count); }
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) {
    return dispatch_.GetTypeInfo(index, lcid, info);
  }
  virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                                  DISPID* ids) {
    return dispatch_.GetIDsOfNames(riid, names, count, lcid, ids);
  }
  virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                           VARIANT* result, EXCEPINFO* exception, UINT* argumentError) {
    return dispatch_.Invoke(static_cast<Interface*>(this), id, riid, lcid, flags, params, result, exception,
                            argumentError);
  }

  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override {
    return iid == __uuidof(Interface) ? S_OK : S_FALSE;
  }

  IUnknown* identity() { return static_cast<Interface*>(this); }

 protected:
  virtual void* queryExtra(REFIID) { return nullptr; }

 private:
  void* dispatch() {
    if constexpr (std::is_base_of_v<IDispatch, Interface>) {
      return static_cast<Interface*>(this);
    } else if constexpr ((std::is_same_v<IDispatch, Extra> || ...)) {
      return static_cast<IDispatch*>(this);
    } else {
      return nullptr;
    }
  }

  TypedDispatch dispatch_;
  ULONG refs_ = 1;
  ModuleReference module_;
};

}  // namespace kw::win
