// IViewObject2: the control's picture drawn into the container's device
// context, and its extent.
#include "ocx/ocr_object.h"
#include "surface/painting.h"

namespace kw::win {

HRESULT ViewObject::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, LPCRECTL bounds, LPCRECTL,
                         BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!dc || !bounds) return E_INVALIDARG;
  RECT r{bounds->left, bounds->top, bounds->right, bounds->bottom};
  // The painting sets the background mode, the text colour and the selected
  // objects; the caller gets its DC back as it gave it.
  int saved = SaveDC(dc);
  HRESULT hr = S_OK;
  try {
    paintSurface(dc, r, owner_.surface(), [this](const String& key) { return owner_.keyText(key); });
  } catch (...) {
    hr = E_FAIL;
  }
  if (saved) RestoreDC(dc, saved);
  return hr;
}

HRESULT ViewObject::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** colours) {
  if (colours) *colours = nullptr;
  return S_FALSE;
}

HRESULT ViewObject::Freeze(DWORD, LONG, void*, DWORD*) { return E_NOTIMPL; }

HRESULT ViewObject::Unfreeze(DWORD) { return E_NOTIMPL; }

HRESULT ViewObject::SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) {
  owner_.setViewAdvise(aspects, flags, sink);
  return S_OK;
}

HRESULT ViewObject::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
  owner_.viewAdvise(aspects, flags, sink);
  return S_OK;
}

HRESULT ViewObject::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!size) return E_POINTER;
  *size = owner_.extent();
  return S_OK;
}

}  // namespace kw::win
