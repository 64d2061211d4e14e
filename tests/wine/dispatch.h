#pragma once
// The test programs' own calls by member name, as a script client makes
// them: an object is reached through IDispatch only, so the same checks run
// against any set of stand-ins, whatever their identifiers.
#include <windows.h>
#include <oaidl.h>
#include <oleauto.h>

#include <wrl/client.h>

#include <string>
#include <vector>

namespace kwtest {

// Arguments in their natural order; a property put's value last.
inline HRESULT invokeByName(IDispatch* object, const wchar_t* name, WORD flags, std::vector<VARIANT> args,
                            VARIANT* result = nullptr) {
  if (!object) return E_POINTER;
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPID put = DISPID_PROPERTYPUT;
  bool putting = (flags & DISPATCH_PROPERTYPUT) != 0;
  DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), putting ? &put : nullptr,
                    static_cast<UINT>(reversed.size()), putting ? 1u : 0u};
  EXCEPINFO exception{};
  hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, putting ? nullptr : result, &exception,
                      nullptr);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  return hr;
}

inline HRESULT putByName(IDispatch* object, const wchar_t* name, std::vector<VARIANT> args) {
  return invokeByName(object, name, DISPATCH_PROPERTYPUT, std::move(args));
}

inline HRESULT getByName(IDispatch* object, const wchar_t* name, VARIANT* result, std::vector<VARIANT> args = {}) {
  return invokeByName(object, name, DISPATCH_PROPERTYGET, std::move(args), result);
}

// CreateObject(progId) as IDispatch; null when it cannot be created.
inline Microsoft::WRL::ComPtr<IDispatch> createByName(const wchar_t* progId) {
  Microsoft::WRL::ComPtr<IDispatch> object;
  CLSID clsid;
  if (SUCCEEDED(CLSIDFromProgID(progId, &clsid)))
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(object.GetAddressOf()));
  return object;
}

// Numbers as the checks pass them.
inline VARIANT integer(VARTYPE type, LONG v) {
  VARIANT out;
  VariantInit(&out);
  out.vt = VT_I4;
  out.lVal = v;
  VariantChangeType(&out, &out, 0, type);
  return out;
}
inline VARIANT i4(LONG v) { return integer(VT_I4, v); }
inline VARIANT i2(SHORT v) { return integer(VT_I2, v); }

// Owns a BSTR variant for the length of a call.
class Text {
 public:
  explicit Text(const std::wstring& text) {
    VariantInit(&v_);
    v_.vt = VT_BSTR;
    v_.bstrVal = SysAllocString(text.c_str());
  }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  ~Text() { VariantClear(&v_); }
  operator VARIANT() const { return v_; }

 private:
  VARIANT v_;
};

// Init(7, 1, "Pack") = True as a compiled client calls it: typed references.
inline HRESULT callInit(IDispatch* control, short& number, short& current, BSTR& name) {
  VARIANT a[4];
  for (auto& v : a) VariantInit(&v);
  a[0].vt = VT_BYREF | VT_I2;
  a[0].piVal = &number;
  a[1].vt = VT_BYREF | VT_I2;
  a[1].piVal = &current;
  a[2].vt = VT_BYREF | VT_BSTR;
  a[2].pbstrVal = &name;
  a[3].vt = VT_BOOL;
  a[3].boolVal = VARIANT_TRUE;
  return putByName(control, L"Init", {a[0], a[1], a[2], a[3]});
}

inline HRESULT callTerminate(IDispatch* control, VARIANT_BOOL value = VARIANT_TRUE) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BYREF | VT_BOOL;
  v.pboolVal = &value;
  return putByName(control, L"Terminate", {v});
}

}  // namespace kwtest
