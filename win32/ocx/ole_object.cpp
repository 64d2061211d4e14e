// IOleObject: the site, the verbs that activate the control in place, its
// extent and the advise sinks of the container.
#include "ocx/ocr_object.h"

namespace kw::win {

HRESULT OleObject::SetClientSite(IOleClientSite* site) {
  owner_.setClientSite(site);
  return S_OK;
}

HRESULT OleObject::GetClientSite(IOleClientSite** site) {
  if (!site) return E_POINTER;
  *site = owner_.clientSite();
  if (*site) (*site)->AddRef();
  return S_OK;
}

HRESULT OleObject::SetHostNames(LPCOLESTR, LPCOLESTR) { return S_OK; }

HRESULT OleObject::Close(DWORD) {
  owner_.close();
  return S_OK;
}

HRESULT OleObject::SetMoniker(DWORD, IMoniker*) { return E_NOTIMPL; }

HRESULT OleObject::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  if (moniker) *moniker = nullptr;
  return E_NOTIMPL;
}

HRESULT OleObject::InitFromData(IDataObject*, BOOL, DWORD) { return E_NOTIMPL; }

HRESULT OleObject::GetClipboardData(DWORD, IDataObject** data) {
  if (data) *data = nullptr;
  return E_NOTIMPL;
}

HRESULT OleObject::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT position) {
  switch (verb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_UIACTIVATE:
      return owner_.uiActivate(site, parent, position);
    case OLEIVERB_SHOW:
    case OLEIVERB_INPLACEACTIVATE:
      return owner_.activateInPlace(site, parent, position);
    case OLEIVERB_HIDE:
      owner_.uiDeactivate();
      if (owner_.window().hwnd()) ShowWindow(owner_.window().hwnd(), SW_HIDE);
      return S_OK;
    case OLEIVERB_DISCARDUNDOSTATE:
      return S_OK;
    default: {
      if (verb < 0) return E_NOTIMPL;
      // A positive verb the control does not know is its primary verb.
      HRESULT hr = owner_.uiActivate(site, parent, position);
      return FAILED(hr) ? hr : OLEOBJ_S_INVALIDVERB;
    }
  }
}

HRESULT OleObject::EnumVerbs(IEnumOLEVERB** verbs) { return OleRegEnumVerbs(CLSID_OCR, verbs); }

HRESULT OleObject::Update() { return S_OK; }

HRESULT OleObject::IsUpToDate() { return S_OK; }

HRESULT OleObject::GetUserClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_OCR;
  return S_OK;
}

HRESULT OleObject::GetUserType(DWORD form, LPOLESTR* type) { return OleRegGetUserType(CLSID_OCR, form, type); }

HRESULT OleObject::SetExtent(DWORD aspect, SIZEL* size) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!size) return E_POINTER;
  owner_.setExtent(*size);
  return S_OK;
}

HRESULT OleObject::GetExtent(DWORD aspect, SIZEL* size) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!size) return E_POINTER;
  *size = owner_.extent();
  return S_OK;
}

HRESULT OleObject::Advise(IAdviseSink* sink, DWORD* connection) { return owner_.oleAdvise(sink, connection); }

HRESULT OleObject::Unadvise(DWORD connection) { return owner_.oleUnadvise(connection); }

HRESULT OleObject::EnumAdvise(IEnumSTATDATA** advise) { return owner_.oleEnumAdvise(advise); }

HRESULT OleObject::GetMiscStatus(DWORD aspect, DWORD* status) {
  if (!status) return E_POINTER;
  *status = aspect == DVASPECT_CONTENT ? kOcrMiscStatus : 0;
  return S_OK;
}

HRESULT OleObject::SetColorScheme(LOGPALETTE*) { return E_NOTIMPL; }

}  // namespace kw::win
