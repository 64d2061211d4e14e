// IOleInPlaceObject and IOleInPlaceActiveObject: the control's window in
// the container, its position, its deactivation and its keyboard.
#include "ocx/ocr_object.h"

namespace kw::win {

// Without a window the caller gets a null handle together with E_FAIL.
HRESULT InPlaceObject::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = owner_.window().hwnd();
  return *window ? S_OK : E_FAIL;
}

HRESULT InPlaceObject::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

HRESULT InPlaceObject::InPlaceDeactivate() { return owner_.deactivateInPlace(); }

HRESULT InPlaceObject::UIDeactivate() { return owner_.uiDeactivate(); }

HRESULT InPlaceObject::SetObjectRects(LPCRECT position, LPCRECT clip) {
  if (!position) return E_POINTER;
  // The position is passed by reference and must exist; the clip stays a pointer, so a null one
  // reaches the owner as null.
  owner_.setObjectRects(*position, clip);
  return S_OK;
}

// No undo state is offered, so there is nothing to reactivate with.
HRESULT InPlaceObject::ReactivateAndUndo() { return E_NOTIMPL; }

HRESULT InPlaceObject::TranslateAccelerator(LPMSG msg) {
  if (!msg) return E_INVALIDARG;
  // The owner's answer goes back unchanged: S_OK tells the container that the key was used,
  // S_FALSE that it should go on with it.
  return owner_.translateAccelerator(*msg);
}

HRESULT InPlaceObject::OnFrameWindowActivate(BOOL) { return S_OK; }

HRESULT InPlaceObject::OnDocWindowActivate(BOOL) { return S_OK; }

// Accepted without effect: the control claims no border space.
HRESULT InPlaceObject::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) { return S_OK; }

HRESULT InPlaceObject::EnableModeless(BOOL) { return S_OK; }

}  // namespace kw::win
