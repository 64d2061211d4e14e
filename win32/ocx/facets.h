/*
 * Declares the COM interfaces of the control in groups, one class for each group, so that methods
 * of unrelated interfaces do not meet in a single class. A container's call arrives at one of
 * these classes, which reaches the shared state through the owner reference it was constructed
 * with. Two classes add a member of their own: Automation has a dispatcher that turns late-bound
 * calls into calls of its own methods, and Events has the connection point it hands out. The owner
 * must therefore outlive each of them.
 */
#pragma once
// The interface families of the control object, each a thin forwarder to
// the one OcrObject that owns the control and all state.
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include "com/connection_point.h"
#include "com/facet.h"
#include "com/typed_dispatch.h"
#include "kw_ocr.h"

namespace kw::win {

class OcrObject;

// _OCR and IDispatch through the type library; class information.
class Automation final : public Facet<OcrObject, _OCR, IProvideClassInfo2, ISupportErrorInfo> {
 public:
  // The dispatcher is bound to _OCR alone; the class information and error interfaces of this
  // class are not reachable through Invoke.
  explicit Automation(OcrObject& owner) : Facet(owner), dispatch_(IID__OCR) {}

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* argumentError) override;

  // A property with parameters: the first three arguments come by reference and VNewValue is the
  // value assigned. The signature has to match the type library, so the pointers stay although
  // nothing is written through them.
  HRESULT STDMETHODCALLTYPE put_Init(short* Nummer, short* AktuelleMaschine, BSTR* MaschinenBezeichnung,
                                     VARIANT_BOOL VNewValue) override;
  HRESULT STDMETHODCALLTYPE put_Start(VARIANT_BOOL VNewValue) override;
  HRESULT STDMETHODCALLTYPE get_AbsoluteHoehe(LONG* value) override;
  // Unlike put_Start, this one and put_Terminate take the new value itself by reference, so a null
  // pointer is possible and is answered with E_POINTER.
  HRESULT STDMETHODCALLTYPE put_Refresh(VARIANT_BOOL* NewValue) override;
  HRESULT STDMETHODCALLTYPE put_Terminate(VARIANT_BOOL* NewValue) override;

  // windows.h defines GetClassInfo as a macro for its A or W form. Declaration, definition and the
  // system's interface must all be compiled with that macro in the same state, or the override no
  // longer matches.
  HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override;

  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override;

 private:
  // Lives inside this object, so it is valid for as long as the control is held; Invoke takes such
  // a hold before using it.
  TypedDispatch dispatch_;
};

class OleObject final : public Facet<OcrObject, IOleObject> {
 public:
  using Facet::Facet;
  HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override;
  HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override;
  HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR app, LPCOLESTR object) override;
  HRESULT STDMETHODCALLTYPE Close(DWORD saveOption) override;
  HRESULT STDMETHODCALLTYPE SetMoniker(DWORD which, IMoniker* moniker) override;
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
  HRESULT STDMETHODCALLTYPE InitFromData(IDataObject* data, BOOL creation, DWORD reserved) override;
  HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD reserved, IDataObject** data) override;
  HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG msg, IOleClientSite* site, LONG index, HWND parent,
                                   LPCRECT position) override;
  HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** verbs) override;
  HRESULT STDMETHODCALLTYPE Update() override;
  HRESULT STDMETHODCALLTYPE IsUpToDate() override;
  HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override;
  HRESULT STDMETHODCALLTYPE GetUserType(DWORD form, LPOLESTR* type) override;
  // Sizes here are in HIMETRIC units of 0.01 mm, not pixels: 96 pixels at 96 dpi are one inch,
  // which is 2540 units.
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT STDMETHODCALLTYPE Advise(IAdviseSink* sink, DWORD* connection) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD connection) override;
  HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** advise) override;
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) override;
  HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE* palette) override;
};

// Both interfaces derive from IOleWindow, so the single GetWindow and ContextSensitiveHelp below
// override the methods of both. A cast of this class to IOleWindow or IUnknown is ambiguous and
// has to go through one of the two interfaces.
class InPlaceObject final : public Facet<OcrObject, IOleInPlaceObject, IOleInPlaceActiveObject> {
 public:
  using Facet::Facet;
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enter) override;
  HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override;
  HRESULT STDMETHODCALLTYPE UIDeactivate() override;
  HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT position, LPCRECT clip) override;
  HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override;
  // Also a macro of windows.h (A or W form), with the same need for a consistent setting as
  // GetClassInfo above.
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG msg) override;
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL activate) override;
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL activate) override;
  HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frame) override;
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL enable) override;
};

class OleControl final : public Facet<OcrObject, IOleControl> {
 public:
  using Facet::Facet;
  HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO* info) override;
  HRESULT STDMETHODCALLTYPE OnMnemonic(MSG* msg) override;
  // The identifier names the one ambient property that changed, or is DISPID_UNKNOWN when several
  // may have.
  HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID id) override;
  HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL freeze) override;
};

class ViewObject final : public Facet<OcrObject, IViewObject2> {
 public:
  using Facet::Facet;
  HRESULT STDMETHODCALLTYPE Draw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* target, HDC targetDc,
                                 HDC dc, LPCRECTL bounds, LPCRECTL windowBounds, BOOL(STDMETHODCALLTYPE* cont)(ULONG_PTR),
                                 ULONG_PTR contArg) override;
  HRESULT STDMETHODCALLTYPE GetColorSet(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* target,
                                        HDC targetDc, LOGPALETTE** colours) override;
  HRESULT STDMETHODCALLTYPE Freeze(DWORD aspect, LONG index, void* aspectInfo, DWORD* freeze) override;
  HRESULT STDMETHODCALLTYPE Unfreeze(DWORD freeze) override;
  HRESULT STDMETHODCALLTYPE SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override;
  HRESULT STDMETHODCALLTYPE GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override;
  // Separate from OleObject::GetExtent, with other parameters; a container may ask either one for
  // the size, also in HIMETRIC units.
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* target, LPSIZEL size) override;
};

// The control keeps no persistent properties: loading and saving succeed
// and carry nothing.
class Persistence final : public Facet<OcrObject, IPersistStreamInit, IPersistPropertyBag> {
 public:
  using Facet::Facet;
  // Both persistence interfaces derive from IPersist, so this one body answers for the two.
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
  HRESULT STDMETHODCALLTYPE IsDirty() override;
  // Load and Save exist twice and are told apart by their parameters: a stream here, a property
  // bag below.
  HRESULT STDMETHODCALLTYPE Load(LPSTREAM stream) override;
  HRESULT STDMETHODCALLTYPE Save(LPSTREAM stream, BOOL clearDirty) override;
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;
  // Each of the two interfaces declares its own InitNew with the same signature; this override
  // serves both.
  HRESULT STDMETHODCALLTYPE InitNew() override;
  HRESULT STDMETHODCALLTYPE Load(IPropertyBag* bag, IErrorLog* log) override;
  HRESULT STDMETHODCALLTYPE Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) override;
};

// The event interface __OCR behind its connection point; no event is ever raised.
class Events final : public Facet<OcrObject, IConnectionPointContainer> {
 public:
  // The point receives the identity of the whole control besides this container. Passing *this is
  // fine at this stage because the Facet base is already constructed when point_ is initialized.
  explicit Events(OcrObject& owner, IUnknown& identity) : Facet(owner), point_(identity, *this, DIID___OCR) {}
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override;
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;
  // Not a COM method: it lets the owner drop the connected sinks without access to point_. A sink
  // may itself hold the control, and such a circle does not end through reference counts alone.
  void disconnectAll() { point_.disconnectAll(); }

 private:
  ConnectionPoint point_;
};

}  // namespace kw::win
