// _OCR, its IDispatch through the type library, and the class information.
#include "com/errors.h"
#include "com/strings.h"
#include "ocx/ocr_object.h"

namespace kw::win {

// The type-information calls go straight to the dispatcher without a hold on the control: they run
// no member of the control.
HRESULT Automation::GetTypeInfoCount(UINT* count) { return dispatch_.GetTypeInfoCount(count); }

HRESULT Automation::GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) {
  return dispatch_.GetTypeInfo(index, lcid, info);
}

HRESULT Automation::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) {
  return dispatch_.GetIDsOfNames(riid, names, count, lcid, ids);
}

HRESULT Automation::Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* exception, UINT* argumentError) {
  // The member may process messages, and the container may let go of the
  // control meanwhile; the dispatcher itself is part of the object.
  KeepAlive hold(owner_.identity());
  // The dispatcher gets this object as its _OCR part, so a late-bound call ends in the same put_
  // and get_ members that an early-bound caller reaches directly.
  return dispatch_.Invoke(static_cast<_OCR*>(this), id, riid, lcid, flags, params, result, exception, argumentError);
}

// The members never change their by-reference arguments. Those whose pass
// processes messages hold the control for their whole run.
HRESULT Automation::put_Init(short* Nummer, short* AktuelleMaschine, BSTR* MaschinenBezeichnung, VARIANT_BOOL VNewValue) {
  // Taken outside comMethod, so it is let go only after the lambda has ended and its outcome has
  // become an HRESULT.
  KeepAlive hold(owner_.identity());
  return comMethod(IID__OCR, [&] {
    if (!Nummer || !AktuelleMaschine || !MaschinenBezeichnung) return E_POINTER;
    // The caller's arguments are copied before Init runs; its memory is not read again while
    // messages are processed.
    std::int16_t nummer = *Nummer;
    std::int16_t aktuelle = *AktuelleMaschine;
    String name = fromBstr(*MaschinenBezeichnung);
    // Every value but VARIANT_FALSE (0) counts as true: VARIANT_TRUE is -1, but a caller's 1 works
    // as well.
    owner_.Init(nummer, aktuelle, name, VNewValue != VARIANT_FALSE);
    return S_OK;
  });
}

HRESULT Automation::put_Start(VARIANT_BOOL VNewValue) {
  KeepAlive hold(owner_.identity());
  return comMethod(IID__OCR, [&] {
    owner_.control().Start(VNewValue != VARIANT_FALSE);
    return S_OK;
  });
}

// A plain read, so it takes no hold on the control.
HRESULT Automation::get_AbsoluteHoehe(LONG* value) {
  return comMethod(IID__OCR, [&] {
    if (!value) return E_POINTER;
    *value = owner_.control().AbsoluteHoehe();
    return S_OK;
  });
}

HRESULT Automation::put_Refresh(VARIANT_BOOL* NewValue) {
  KeepAlive hold(owner_.identity());
  return comMethod(IID__OCR, [&] {
    if (!NewValue) return E_POINTER;
    // The new value comes by reference here, hence the null check before it is read.
    bool value = *NewValue != VARIANT_FALSE;
    owner_.control().Refresh(value);
    return S_OK;
  });
}

HRESULT Automation::put_Terminate(VARIANT_BOOL* NewValue) {
  KeepAlive hold(owner_.identity());
  return comMethod(IID__OCR, [&] {
    if (!NewValue) return E_POINTER;
    bool value = *NewValue != VARIANT_FALSE;
    // Init and Terminate go through the owner, whereas Start and Refresh go to its control
    // directly.
    owner_.Terminate(value);
    return S_OK;
  });
}

HRESULT Automation::GetClassInfo(ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  return moduleTypeInfo(CLSID_OCR, info);
}

// Answers with the same identifier that Events gives its connection point; the two must stay
// equal, or a container that asks here finds no point to connect to.
HRESULT Automation::GetGUID(DWORD kind, GUID* guid) {
  if (!guid) return E_POINTER;
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
    *guid = GUID_NULL;
    return E_INVALIDARG;
  }
  *guid = DIID___OCR;
  return S_OK;
}

// This is the identifier that the members above hand to comMethod; S_OK tells a caller that error
// information may be asked for after a failed _OCR call.
HRESULT Automation::InterfaceSupportsErrorInfo(REFIID iid) { return iid == IID__OCR ? S_OK : S_FALSE; }

}  // namespace kw::win
