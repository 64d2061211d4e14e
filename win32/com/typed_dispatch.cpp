/*
 * Answers IDispatch calls from the type library in this module's own file, converting arguments
 * before ITypeInfo::Invoke makes the call. One ITypeLib is cached for the whole module under a
 * lock; load takes from it, on first need, the type descriptions that the later methods use.
 * Invoke is the exception barrier around invoke, which looks up the member's declared parameters
 * and converts a copy of the arguments. After releaseModuleTypeLibrary a new request loads the
 * library again.
 */
#include "com/typed_dispatch.h"

#include <oleauto.h>

#include <deque>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "com/module.h"

namespace kw::win {

namespace {
// Loaded once for all apartments: a type library may be used from any thread.
std::mutex libraryLock;
ITypeLib* loadedLibrary = nullptr;
}  // namespace

HRESULT moduleTypeLibrary(ITypeLib** library) {
  if (!library) return E_POINTER;
  *library = nullptr;
  // Held across the load too: two threads that both found no library would otherwise each load it,
  // and one reference would be lost.
  std::lock_guard hold(libraryLock);
  if (!loadedLibrary) {
    HRESULT hr = LoadTypeLibEx(modulePath().c_str(), REGKIND_NONE, &loadedLibrary);
    if (FAILED(hr)) return hr;
  }
  loadedLibrary->AddRef();
  *library = loadedLibrary;
  return S_OK;
}

void releaseModuleTypeLibrary() {
  ITypeLib* library = nullptr;
  {
    std::lock_guard hold(libraryLock);
    // The pointer is taken under the lock but released after it, so no library teardown runs while
    // other threads wait here.
    std::swap(library, loadedLibrary);
  }
  if (library) library->Release();
}

HRESULT moduleTypeInfo(REFGUID guid, ITypeInfo** info) {
  ComPtr<ITypeLib> library;
  HRESULT hr = moduleTypeLibrary(&library);
  if (FAILED(hr)) return hr;
  return library->GetTypeInfoOfGuid(guid, info);
}

// Sets both members only after every step has succeeded. A set interfaceInfo_ marks the work as
// done, so a failed load leaves it null and the next call tries again.
HRESULT TypedDispatch::load() {
  if (interfaceInfo_) return S_OK;
  ComPtr<ITypeInfo> info;
  HRESULT hr = moduleTypeInfo(iid_, &info);
  if (FAILED(hr)) return hr;
  TYPEATTR* attr = nullptr;
  hr = info->GetTypeAttr(&attr);
  if (FAILED(hr)) return hr;
  TYPEKIND kind = attr->typekind;
  info->ReleaseTypeAttr(attr);
  ComPtr<ITypeInfo> vtable = info;
  if (kind == TKIND_DISPATCH) {
    // A dual interface's dispatch view; its twin describes the table.
    HREFTYPE twin = 0;
    // Index -1 asks a dual interface for its vtable half; a plain dispinterface has none, so the
    // load fails there.
    hr = info->GetRefTypeOfImplType(static_cast<UINT>(-1), &twin);
    if (FAILED(hr)) return hr;
    vtable.Reset();
    hr = info->GetRefTypeInfo(twin, &vtable);
    if (FAILED(hr)) return hr;
  }
  // Another type supplies the names while interfaceInfo_ still makes the calls, so a member needs
  // the same DISPID in both.
  if (names_ != IID_NULL) {
    info.Reset();
    hr = moduleTypeInfo(names_, &info);
    if (FAILED(hr)) return hr;
  }
  dispatchInfo_ = info;
  interfaceInfo_ = vtable;
  return S_OK;
}

HRESULT TypedDispatch::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT TypedDispatch::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  HRESULT hr = load();
  if (FAILED(hr)) return hr;
  return dispatchInfo_.CopyTo(info);
}

HRESULT TypedDispatch::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  HRESULT hr = load();
  if (FAILED(hr)) return hr;
  return DispGetIDsOfNames(names_ == IID_NULL ? interfaceInfo_.Get() : dispatchInfo_.Get(), names, count, ids);
}

namespace {

// Reduces a flag mask to one kind, puts before methods before gets: DISPATCH_METHOD |
// DISPATCH_PROPERTYGET is 1 | 2 = 3 and gives INVOKE_FUNC. parameterTypes makes up for that by
// accepting a property get as well.
INVOKEKIND invokeKind(WORD flags) {
  if (flags & DISPATCH_PROPERTYPUTREF) return INVOKE_PROPERTYPUTREF;
  if (flags & DISPATCH_PROPERTYPUT) return INVOKE_PROPERTYPUT;
  if (flags & DISPATCH_METHOD) return INVOKE_FUNC;
  return INVOKE_PROPERTYGET;
}

// The declared types of the member's parameters, or false when it has none by that kind.
bool parameterTypes(ITypeInfo* info, MEMBERID id, WORD flags, std::vector<TYPEDESC>& types) {
  TYPEATTR* attr = nullptr;
  if (FAILED(info->GetTypeAttr(&attr))) return false;
  WORD functions = attr->cFuncs;
  info->ReleaseTypeAttr(attr);
  INVOKEKIND wanted = invokeKind(flags);
  for (UINT i = 0; i < functions; ++i) {
    FUNCDESC* f = nullptr;
    if (FAILED(info->GetFuncDesc(i, &f))) continue;
    // A classic client that calls a property get may also set DISPATCH_METHOD.
    bool match = f->memid == id &&
                 (f->invkind == wanted || ((flags & DISPATCH_PROPERTYGET) && f->invkind == INVOKE_PROPERTYGET));
    if (match) {
      types.clear();
      for (SHORT p = 0; p < f->cParams; ++p) types.push_back(f->lprgelemdescParam[p].tdesc);
    }
    info->ReleaseFuncDesc(f);
    if (match) return true;
  }
  return false;
}

// Converted copies that live until the call has returned.
class Conversions {
 public:
  ~Conversions() {
    for (auto& v : values_) VariantClear(&v);
  }
  VARIANT& add() {
    VARIANT& v = values_.emplace_back();
    VariantInit(&v);
    return v;
  }

 private:
  // A deque, since emplace_back leaves the earlier elements where they are: by-reference arguments
  // point into them.
  std::deque<VARIANT> values_;
};

// Converts arg in place to the declared type, keeping the converted value in keep.
HRESULT convert(VARIANTARG& arg, const TYPEDESC& declared, Conversions& keep) {
  bool reference = declared.vt == VT_PTR && declared.lptdesc;
  VARTYPE base = reference ? declared.lptdesc->vt : declared.vt;
  // These types are not converted here; the argument goes on as it came and ITypeInfo::Invoke
  // judges it.
  if (base == VT_USERDEFINED || base == VT_PTR || base == VT_SAFEARRAY || (base & VT_ARRAY)) return S_OK;
  if (reference) {
    if (arg.vt == (VT_BYREF | base)) return S_OK;
    VARIANT& value = keep.add();
    HRESULT hr = VariantCopyInd(&value, &arg);
    if (FAILED(hr)) return hr;
    if (base != VT_VARIANT) {
      hr = VariantChangeType(&value, &value, 0, base);
      if (FAILED(hr)) return hr;
    }
    VARIANTARG byRef;
    VariantInit(&byRef);
    if (base == VT_VARIANT) {
      byRef.vt = VT_BYREF | VT_VARIANT;
      byRef.pvarVal = &value;
    } else {
      byRef.vt = static_cast<VARTYPE>(VT_BYREF | base);
      // Every member of the union starts at the same place.
      byRef.byref = &value.bVal;
    }
    // Overwritten without VariantClear: the old value still belongs to the caller, the new one to
    // keep.
    arg = byRef;
    return S_OK;
  }
  if (base == VT_VARIANT || arg.vt == base) return S_OK;
  VARIANT& value = keep.add();
  HRESULT hr = VariantCopyInd(&value, &arg);
  if (SUCCEEDED(hr)) hr = VariantChangeType(&value, &value, 0, base);
  if (FAILED(hr)) return hr;
  // A bitwise copy that keep still owns; clearing arg as well would free a string twice.
  arg = value;
  return S_OK;
}

}  // namespace

HRESULT TypedDispatch::Invoke(void* self, DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                              VARIANT* result, EXCEPINFO* exception, UINT* argumentError) {
  // The conversions allocate: no exception may leave the COM method.
  try {
    return invoke(self, id, riid, lcid, flags, params, result, exception, argumentError);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT TypedDispatch::invoke(void* self, DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                              VARIANT* result, EXCEPINFO* exception, UINT* argumentError) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  HRESULT hr = load();
  if (FAILED(hr)) return hr;
  DISPPARAMS none{};
  if (!params) params = &none;

  std::vector<TYPEDESC> types;
  if (!parameterTypes(interfaceInfo_.Get(), id, flags, types))
    return interfaceInfo_->Invoke(self, id, flags, params, result, exception, argumentError);

  // rgvarg holds the arguments last first; a property put's value is the
  // named argument DISPID_PROPERTYPUT in slot 0 and goes to the last parameter.
  std::vector<VARIANTARG> args(params->rgvarg, params->rgvarg + params->cArgs);
  UINT named = params->cNamedArgs;
  bool putValue = named == 1 && params->rgdispidNamedArgs && params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
  // Other named arguments are not mapped to parameters here, so such calls go through unconverted.
  if (named == 0 || putValue) {
    Conversions keep;
    UINT positional = params->cArgs - named;
    for (UINT i = 0; i < params->cArgs; ++i) {
      std::size_t parameter = 0;
      if (putValue && i == 0) {
        if (types.empty()) break;
        parameter = types.size() - 1;
      } else {
        // Counts back from the last: three unnamed arguments in slots 0, 1, 2 meet parameters 2,
        // 1, 0. In a put with one index, slot 1 gives 1 - 1 - (1 - 1) = 0, the index, and slot 0
        // is the value.
        parameter = positional - 1 - (i - named);
      }
      if (parameter >= types.size()) continue;
      // Every failed conversion is reported alike: 70000 for a VT_I2 parameter overflows and comes
      // back as DISP_E_TYPEMISMATCH, with the slot in rgvarg as the argument's index.
      if (FAILED(convert(args[i], types[parameter], keep))) {
        if (argumentError) *argumentError = i;
        return DISP_E_TYPEMISMATCH;
      }
    }
    DISPPARAMS converted = *params;
    converted.rgvarg = args.empty() ? nullptr : args.data();
    return interfaceInfo_->Invoke(self, id, flags, &converted, result, exception, argumentError);
  }
  return interfaceInfo_->Invoke(self, id, flags, params, result, exception, argumentError);
}

}  // namespace kw::win
