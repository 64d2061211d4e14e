#include "com/by_name.h"

#include <ocidl.h>

namespace kw::win {

DISPID BoundObject::id(const wchar_t* name) {
  for (const auto& known : ids_)
    if (known.first == name) return known.second;
  DISPID found = dispatchId(object_.Get(), name);
  ids_.emplace_back(name, found);
  return found;
}

Variant BoundObject::value(const wchar_t* name, Arguments& args) {
  return invoke(object_.Get(), id(name), kGetOrCall, args);
}

Variant BoundObject::call(const wchar_t* name, Arguments& args) {
  return invoke(object_.Get(), id(name), DISPATCH_METHOD, args);
}

void BoundObject::put(const wchar_t* name, Arguments& args) {
  invoke(object_.Get(), id(name), DISPATCH_PROPERTYPUT, args);
}

DISPID memberId(ITypeInfo* info, const wchar_t* name) {
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  if (!info || FAILED(info->GetIDsOfNames(names, 1, &id))) return DISPID_UNKNOWN;
  return id;
}

namespace {

// The parts of a type description that the search below needs.
struct Attributes {
  GUID guid = GUID_NULL;
  TYPEKIND kind = TKIND_MAX;
  WORD implemented = 0;
};

bool attributes(ITypeInfo* info, Attributes& out) {
  TYPEATTR* attr = nullptr;
  if (!info || FAILED(info->GetTypeAttr(&attr)) || !attr) return false;
  out.guid = attr->guid;
  out.kind = attr->typekind;
  out.implemented = attr->cImplTypes;
  info->ReleaseTypeAttr(attr);
  return true;
}

// The description of implemented type i of a coclass.
ComPtr<ITypeInfo> implemented(ITypeInfo* coclass, UINT i) {
  HREFTYPE ref = 0;
  ComPtr<ITypeInfo> info;
  if (FAILED(coclass->GetRefTypeOfImplType(i, &ref)) || FAILED(coclass->GetRefTypeInfo(ref, &info))) return nullptr;
  return info;
}

// The coclass's default source interface.
bool defaultSource(ITypeInfo* coclass, EventInterface& found) {
  Attributes a;
  if (!attributes(coclass, a) || a.kind != TKIND_COCLASS) return false;
  for (UINT i = 0; i < a.implemented; ++i) {
    INT flags = 0;
    if (FAILED(coclass->GetImplTypeFlags(i, &flags))) continue;
    if ((flags & (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) != (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE))
      continue;
    ComPtr<ITypeInfo> events = implemented(coclass, i);
    Attributes e;
    if (!attributes(events.Get(), e)) return false;
    found.iid = e.guid;
    found.info = events;
    return true;
  }
  return false;
}

ComPtr<ITypeLib> containingLibrary(ITypeInfo* info) {
  ComPtr<ITypeLib> library;
  UINT index = 0;
  if (!info || FAILED(info->GetContainingTypeLib(&library, &index))) return nullptr;
  return library;
}

ComPtr<ITypeInfo> ownTypeInfo(IDispatch* object) {
  ComPtr<ITypeInfo> info;
  UINT count = 0;
  if (FAILED(object->GetTypeInfoCount(&count)) || count == 0) return nullptr;
  if (FAILED(object->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info))) return nullptr;
  return info;
}

// The description of iid in the library that describes the object or its class.
ComPtr<ITypeInfo> describedIn(ITypeInfo* member, REFIID iid) {
  ComPtr<ITypeLib> library = containingLibrary(member);
  ComPtr<ITypeInfo> info;
  if (!library || FAILED(library->GetTypeInfoOfGuid(iid, &info))) return nullptr;
  return info;
}

bool fromClassInfo2(IDispatch* object, EventInterface& found) {
  ComPtr<IProvideClassInfo2> classInfo;
  if (FAILED(object->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(classInfo.GetAddressOf()))))
    return false;
  IID iid = IID_NULL;
  if (FAILED(classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &iid)) || iid == IID_NULL) return false;
  ComPtr<ITypeInfo> own = ownTypeInfo(object);
  ComPtr<ITypeInfo> info = describedIn(own.Get(), iid);
  if (!info) {
    ComPtr<ITypeInfo> coclass;
    if (SUCCEEDED(classInfo->GetClassInfo(&coclass))) info = describedIn(coclass.Get(), iid);
  }
  if (!info) return false;
  found.iid = iid;
  found.info = info;
  return true;
}

bool fromClassInfo(IDispatch* object, EventInterface& found) {
  ComPtr<IProvideClassInfo> classInfo;
  ComPtr<ITypeInfo> coclass;
  if (FAILED(object->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(classInfo.GetAddressOf()))) ||
      FAILED(classInfo->GetClassInfo(&coclass)))
    return false;
  return defaultSource(coclass.Get(), found);
}

// The coclass of the object's type library that implements its interface.
bool fromTypeLibrary(IDispatch* object, EventInterface& found) {
  ComPtr<ITypeInfo> own = ownTypeInfo(object);
  Attributes mine;
  ComPtr<ITypeLib> library = containingLibrary(own.Get());
  if (!library || !attributes(own.Get(), mine)) return false;
  UINT count = library->GetTypeInfoCount();
  for (UINT i = 0; i < count; ++i) {
    TYPEKIND kind = TKIND_MAX;
    ComPtr<ITypeInfo> coclass;
    if (FAILED(library->GetTypeInfoType(i, &kind)) || kind != TKIND_COCLASS ||
        FAILED(library->GetTypeInfo(i, &coclass)))
      continue;
    Attributes c;
    if (!attributes(coclass.Get(), c)) continue;
    for (UINT j = 0; j < c.implemented; ++j) {
      Attributes a;
      ComPtr<ITypeInfo> type = implemented(coclass.Get(), j);
      if (attributes(type.Get(), a) && a.guid == mine.guid && defaultSource(coclass.Get(), found)) return true;
    }
  }
  return false;
}

}  // namespace

bool findEventInterface(IDispatch* object, EventInterface& found) {
  found = EventInterface{};
  if (!object) return false;
  return fromClassInfo2(object, found) || fromClassInfo(object, found) || fromTypeLibrary(object, found);
}

std::unique_ptr<EventConnection> connectEvent(IDispatch* object, const wchar_t* name,
                                              std::function<void(const DISPPARAMS&)> handler, IUnknown* lifeline) {
  EventInterface events;
  if (!findEventInterface(object, events)) return nullptr;
  DISPID id = memberId(events.info.Get(), name);
  if (id == DISPID_UNKNOWN) return nullptr;
  try {
    return std::make_unique<EventConnection>(
        object, events.iid,
        [id, handler = std::move(handler)](DISPID got, const DISPPARAMS& params) {
          if (got == id) handler(params);
        },
        lifeline);
  } catch (...) {
    // No connection point for it, or the object refuses the sink.
    return nullptr;
  }
}

}  // namespace kw::win
