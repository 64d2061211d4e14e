// IOleControl: no mnemonics; of the ambient properties, UserMode.
#include "ocx/ocr_object.h"

namespace kw::win {

HRESULT OleControl::GetControlInfo(CONTROLINFO* info) {
  if (!info) return E_POINTER;
  info->hAccel = nullptr;
  info->cAccel = 0;
  info->dwFlags = 0;
  return S_OK;
}

HRESULT OleControl::OnMnemonic(MSG*) { return E_NOTIMPL; }

HRESULT OleControl::OnAmbientPropertyChange(DISPID id) {
  // Back in run mode a deferred Init runs its pass here.
  KeepAlive hold(owner_.identity());
  owner_.ambientChanged(id);
  return S_OK;
}

HRESULT OleControl::FreezeEvents(BOOL) { return S_OK; }

}  // namespace kw::win
