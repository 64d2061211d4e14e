/*
 * Answers IOleObject for a control that holds this object as a member. Identity and lifetime stay
 * with the owner: the three IUnknown methods go straight to it, so both share one reference count.
 * Site, verbs, closing, class identifier and status bits come from the owner too, and the only
 * state kept here is the extent. Calls that are refused still clear their out pointers where the
 * caller passed one.
 */
#pragma once
// The part of IOleObject that the kit's controls share: the client site
// kept, the verbs and the closing handed to the control. What a control
// inside a container needs no more of (monikers, data, advise sinks) is
// refused as a simple control refuses it.
#include <windows.h>
#include <ole2.h>
#include <olectl.h>

#include <wrl/client.h>

namespace kw::win {

using Microsoft::WRL::ComPtr;

// Owner: HRESULT sited(IOleClientSite*), HRESULT verb(LONG, IOleClientSite*, HWND, LPCRECT), void closed(),
// const CLSID& classId(), and its IUnknown's three methods.
template <class Owner>
class KitOleObject : public IOleObject {
 public:
  // Only the reference is stored, so an owner may pass *this while it is still being constructed.
  explicit KitOleObject(Owner& owner) : owner_(owner) {}
  KitOleObject(const KitOleObject&) = delete;
  KitOleObject& operator=(const KitOleObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    // Asking the owner keeps COM identity: a query for IUnknown gives the same pointer from either
    // interface.
    return owner_.QueryInterface(iid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return owner_.AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return owner_.Release(); }

  HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override { return owner_.sited(site); }
  HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override {
    if (!site) return E_POINTER;
    *site = owner_.site();
    // The caller releases what it receives, so the reference is added here. With no site set the
    // answer is null and S_OK.
    if (*site) (*site)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close(DWORD) override {
    owner_.closed();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject** data) override {
    if (data) *data = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT place) override {
    // The message and the index of the site are dropped; the owner gets the verb, site, parent
    // window and rectangle.
    return owner_.verb(verb, site, parent, place);
  }
  HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** verbs) override {
    if (verbs) *verbs = nullptr;
    return OLEOBJ_E_NOVERBS;
  }
  HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = owner_.classId();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR* type) override {
    if (type) *type = nullptr;
    // This success code sends the container to the registry for the type name.
    return OLE_S_USEREG;
  }
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!size) return E_POINTER;
    // Kept only to be handed back by GetExtent; the owner is not told. Before the first call the
    // extent is 0 by 0.
    extent_ = *size;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) override {
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if (!size) return E_POINTER;
    *size = extent_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD* connection) override {
    if (connection) *connection = 0;
    return OLE_E_ADVISENOTSUPPORTED;
  }
  // Advise hands out no connection, so there is none that could be ended.
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return OLE_E_NOCONNECTION; }
  HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** advise) override {
    if (advise) *advise = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) override {
    if (!status) return E_POINTER;
    *status = aspect == DVASPECT_CONTENT ? owner_.miscStatus() : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

 private:
  Owner& owner_;
  SIZEL extent_{0, 0};
};

}  // namespace kw::win
