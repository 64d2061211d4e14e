// IPersistStreamInit and IPersistPropertyBag without properties.
#include "ocx/ocr_object.h"

namespace kw::win {

HRESULT Persistence::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_OCR;
  return S_OK;
}

HRESULT Persistence::IsDirty() { return S_FALSE; }

HRESULT Persistence::Load(LPSTREAM stream) { return stream ? S_OK : E_POINTER; }

HRESULT Persistence::Save(LPSTREAM stream, BOOL) { return stream ? S_OK : E_POINTER; }

HRESULT Persistence::GetSizeMax(ULARGE_INTEGER* size) {
  if (!size) return E_POINTER;
  size->QuadPart = 0;
  return S_OK;
}

HRESULT Persistence::InitNew() { return S_OK; }

HRESULT Persistence::Load(IPropertyBag* bag, IErrorLog*) { return bag ? S_OK : E_POINTER; }

HRESULT Persistence::Save(IPropertyBag* bag, BOOL, BOOL) { return bag ? S_OK : E_POINTER; }

}  // namespace kw::win
