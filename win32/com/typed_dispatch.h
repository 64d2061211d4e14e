#pragma once
// IDispatch for a dual interface through this module's own type library:
// names and dispatch identifiers from the library, calls through
// ITypeInfo::Invoke into the interface's table of operations. Arguments that
// script clients pass as variants by value, or as references of another
// type, are first converted to what the member declares.
#include <windows.h>
#include <cguid.h>
#include <oaidl.h>

#include <wrl/client.h>

namespace kw::win {

using Microsoft::WRL::ComPtr;

// The type library embedded in this module, loaded once.
HRESULT moduleTypeLibrary(ITypeLib** library);
// Lets go of it; for the DLL's unloading, once no object is left.
void releaseModuleTypeLibrary();
// The type description of guid in that library.
HRESULT moduleTypeInfo(REFGUID guid, ITypeInfo** info);

class TypedDispatch {
 public:
  // names: a dispatch interface whose names alone are known (IID_NULL: those
  // of the interface), each called through the interface.
  explicit TypedDispatch(REFIID dualInterface, REFIID names = IID_NULL) : iid_(dualInterface), names_(names) {}

  HRESULT GetTypeInfoCount(UINT* count);
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info);
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids);
  // self: the object's pointer to the dual interface.
  HRESULT Invoke(void* self, DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argumentError);

 private:
  HRESULT load();
  HRESULT invoke(void* self, DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argumentError);
  IID iid_;
  IID names_;
  ComPtr<ITypeInfo> dispatchInfo_;   // the dispatch view, handed to clients
  ComPtr<ITypeInfo> interfaceInfo_;  // the table of operations, for Invoke
};

}  // namespace kw::win
