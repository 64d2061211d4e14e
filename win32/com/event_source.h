#pragma once
// A dual object with one outgoing interface: its connection point container
// and the class information that names that interface as the default source.
#include <windows.h>
#include <ocidl.h>

#include "com/by_name.h"
#include "com/connection_point.h"
#include "com/dual_object.h"
#include "com/typed_dispatch.h"

namespace kw::win {

template <class Interface>
class EventSource : public DualObject<Interface, IConnectionPointContainer, IProvideClassInfo2> {
 public:
  EventSource(REFCLSID clsid, REFIID events) : clsid_(clsid), point_(*this->identity(), *this, events) {}

  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override {
    IConnectionPoint* list[] = {&point_};
    return enumerateConnectionPoints(list, 1, points);
  }
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
    ConnectionPoint* list[] = {&point_};
    return findConnectionPoint(list, 1, iid, point);
  }

  HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override {
    if (!info) return E_POINTER;
    return moduleTypeInfo(clsid_, info);
  }
  HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override {
    if (!guid) return E_POINTER;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
    *guid = point_.iid();
    return S_OK;
  }

 protected:
  // The hooks of this point reach the derived object's state: its destructor
  // lets go of the sinks (events().disconnectAll()) while that state lives.
  ConnectionPoint& events() { return point_; }
  // An event's dispatch identifier, by its name in this module's type library.
  DISPID eventId(const wchar_t* name) {
    ComPtr<ITypeInfo> info;
    return SUCCEEDED(moduleTypeInfo(point_.iid(), &info)) ? memberId(info.Get(), name) : DISPID_UNKNOWN;
  }

  void* queryExtra(REFIID iid) override {
    if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
    if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) return static_cast<IProvideClassInfo2*>(this);
    return nullptr;
  }

 private:
  CLSID clsid_;
  ConnectionPoint point_;
};

}  // namespace kw::win
