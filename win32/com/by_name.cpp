/*
 * Calls members of a COM object by name and finds the type information this needs, for methods and
 * for events. A BoundObject resolves a name to an identifier once, first through IDispatch and
 * then through the class's default interface, and the stored entry decides which of the two
 * carries the call. The search functions reach a coclass by several routes, tried in order until
 * one succeeds, and pick the wanted interface from its implemented types. connectEvent uses that
 * search to narrow a connection down to one event.
 */
#include "com/by_name.h"

#include <ocidl.h>

#include <cwchar>

#include "com/errors.h"
#include "outside/com_error.h"

namespace kw::win {

BoundObject::BoundObject(ComPtr<IDispatch> object) : object_(object), dispatch_(std::move(object)) {}

// An object without IDispatch leaves dispatch_ null, and member() then goes straight to the typed
// lookup.
BoundObject::BoundObject(Component component) : object_(std::move(component.object)), clsid_(component.clsid) {
  if (object_) object_.As(&dispatch_);
}

bool BoundObject::findTyped() {
  if (!typedLooked_) {
    // Set before the search, so that a failed search is remembered too and not repeated for the
    // next unknown name.
    typedLooked_ = true;
    if (findDefaultInterface(object_.Get(), clsid_, typedInfo_, typedInterface_)) {
      TYPEATTR* attr = nullptr;
      if (SUCCEEDED(typedInfo_->GetTypeAttr(&attr)) && attr) {
        typedIid_ = attr->guid;
        typedInfo_->ReleaseTypeAttr(attr);
      }
    } else {
      typedInfo_.Reset();
      typedInterface_.Reset();
    }
  }
  return typedInterface_ != nullptr;
}

// The reference points into ids_ and holds only until another name is added, since emplace_back
// may move the entries. Names are compared exactly, so two spellings that differ in case get an
// entry each. A name that fails is not stored and is asked for again next time.
const BoundObject::Member& BoundObject::member(const wchar_t* name) {
  for (const Member& known : ids_)
    if (known.name == name) return known;
  if (!object_) raise(rt::ObjectNotSet);
  if (dispatch_) {
    try {
      return ids_.emplace_back(Member{name, dispatchId(dispatch_.Get(), name), false});
    } catch (const ComError& error) {
      // Only an unknown name leads on to the typed lookup; other failures reach the caller
      // unchanged.
      if (error.number() != 438) throw;
    }
  }
  DISPID id = findTyped() ? memberId(typedInfo_.Get(), name) : DISPID_UNKNOWN;
  // The classic runtime's "Object doesn't support this property or method".
  if (id == DISPID_UNKNOWN) raise(438);
  return ids_.emplace_back(Member{name, id, true});
}

DISPID BoundObject::id(const wchar_t* name) { return member(name).id; }

Variant BoundObject::call(const wchar_t* name, WORD flags, Arguments& args) {
  const Member& m = member(name);
  // An identifier has meaning only for the interface that supplied it, so the call must go the way
  // the lookup went.
  if (m.typed) return invokeTyped(typedInfo_.Get(), typedInterface_.Get(), typedIid_, m.id, flags, args);
  return invoke(dispatch_.Get(), m.id, flags, args);
}

Variant BoundObject::value(const wchar_t* name, Arguments& args) { return call(name, kGetOrCall, args); }

Variant BoundObject::call(const wchar_t* name, Arguments& args) { return call(name, DISPATCH_METHOD, args); }

void BoundObject::put(const wchar_t* name, Arguments& args) { call(name, DISPATCH_PROPERTYPUT, args); }

DISPID memberId(ITypeInfo* info, const wchar_t* name) {
  DISPID id = DISPID_UNKNOWN;
  // GetIDsOfNames takes its names as non-const pointers, though it only reads them.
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

// Copies the needed fields so that the TYPEATTR is released here and callers have nothing to clean
// up. A null info gives false, which lets callers pass on the result of a failed step unchecked.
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
  // An implemented type is reached in two steps: its index gives a reference handle, and the
  // handle gives the description.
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
    // Both flags are required: default alone marks the interface that callers use, and source
    // alone marks a further set of events.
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

// This describes the interface behind the object's IDispatch, not necessarily its coclass, which
// is why fromTypeLibrary has to search for the class.
ComPtr<ITypeInfo> ownTypeInfo(IUnknown* object) {
  ComPtr<IDispatch> dispatch;
  ComPtr<ITypeInfo> info;
  UINT count = 0;
  if (FAILED(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.GetAddressOf()))) ||
      FAILED(dispatch->GetTypeInfoCount(&count)) || count == 0)
    return nullptr;
  if (FAILED(dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info))) return nullptr;
  return info;
}

// The description of iid in the library that describes the object or its class.
ComPtr<ITypeInfo> describedIn(ITypeInfo* member, REFIID iid) {
  ComPtr<ITypeLib> library = containingLibrary(member);
  ComPtr<ITypeInfo> info;
  if (!library || FAILED(library->GetTypeInfoOfGuid(iid, &info))) return nullptr;
  return info;
}

// The object supplies only the identifier of its event interface, so the description is sought
// separately: in the library behind its IDispatch, then in the library that holds its coclass.
// found is written only when both parts are known.
bool fromClassInfo2(IUnknown* object, EventInterface& found) {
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

ComPtr<ITypeInfo> providedClass(IUnknown* object) {
  ComPtr<IProvideClassInfo> classInfo;
  ComPtr<ITypeInfo> coclass;
  if (FAILED(object->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(classInfo.GetAddressOf()))) ||
      FAILED(classInfo->GetClassInfo(&coclass)))
    return nullptr;
  return coclass;
}

bool fromClassInfo(IUnknown* object, EventInterface& found) {
  ComPtr<ITypeInfo> coclass = providedClass(object);
  return coclass && defaultSource(coclass.Get(), found);
}

// The first coclass of the object's type library that implements its
// interface and for which wanted(coclass) holds.
template <class Wanted>
bool fromTypeLibrary(IUnknown* object, Wanted&& wanted) {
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
      // wanted is part of the match, so a coclass that it rejects does not end the search. It also
      // stores the caller's result, and must therefore run last, after the interface has matched.
      if (attributes(type.Get(), a) && a.guid == mine.guid && wanted(coclass.Get())) return true;
    }
  }
  return false;
}

// The coclass clsid in the type library registered for it.
ComPtr<ITypeInfo> registeredClass(REFCLSID clsid) {
  if (clsid == CLSID_NULL) return nullptr;
  // A GUID in braces takes 38 characters and a terminator, 39 in all.
  wchar_t text[40];
  if (StringFromGUID2(clsid, text, 40) == 0) return nullptr;
  std::wstring key = std::wstring(L"CLSID\\") + text;
  wchar_t value[64];
  DWORD size = sizeof value;
  GUID library = GUID_NULL;
  if (RegGetValueW(HKEY_CLASSES_ROOT, (key + L"\\TypeLib").c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size) !=
          ERROR_SUCCESS ||
      FAILED(CLSIDFromString(value, &library)))
    return nullptr;
  // Version 1.0 is assumed when the key cannot be read. A value of "2.5" gives 2 and 5, while "3"
  // gives 3 and leaves minor at 0.
  unsigned major = 1, minor = 0;
  // RegGetValueW replaced size with the length of the first value, so the full capacity in bytes
  // must be set again.
  size = sizeof value;
  if (RegGetValueW(HKEY_CLASSES_ROOT, (key + L"\\Version").c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size) ==
      ERROR_SUCCESS)
    swscanf(value, L"%u.%u", &major, &minor);
  ComPtr<ITypeLib> types;
  ComPtr<ITypeInfo> coclass;
  if (FAILED(LoadRegTypeLib(library, static_cast<WORD>(major), static_cast<WORD>(minor), 0, &types)) ||
      FAILED(types->GetTypeInfoOfGuid(clsid, &coclass)))
    return nullptr;
  return coclass;
}

// The coclass's default interface as a table of operations: a dual
// interface's twin; nothing for a dispatch interface alone.
ComPtr<ITypeInfo> defaultInterface(ITypeInfo* coclass) {
  Attributes a;
  if (!attributes(coclass, a) || a.kind != TKIND_COCLASS) return nullptr;
  for (UINT i = 0; i < a.implemented; ++i) {
    INT flags = 0;
    // A default source interface carries events and is passed over here, the reverse of the choice
    // in defaultSource.
    if (FAILED(coclass->GetImplTypeFlags(i, &flags)) || !(flags & IMPLTYPEFLAG_FDEFAULT) ||
        (flags & IMPLTYPEFLAG_FSOURCE))
      continue;
    ComPtr<ITypeInfo> info = implemented(coclass, i);
    Attributes d;
    if (!attributes(info.Get(), d)) return nullptr;
    if (d.kind == TKIND_INTERFACE) return info;
    HREFTYPE twin = 0;
    ComPtr<ITypeInfo> table;
    // Index -1 asks a dispatch interface for the table interface of its dual pair; the request
    // fails when there is no such pair.
    if (d.kind != TKIND_DISPATCH || FAILED(info->GetRefTypeOfImplType(static_cast<UINT>(-1), &twin)) ||
        FAILED(info->GetRefTypeInfo(twin, &table)))
      return nullptr;
    return table;
  }
  return nullptr;
}

}  // namespace

bool findEventInterface(IUnknown* object, EventInterface& found) {
  found = EventInterface{};
  if (!object) return false;
  // The first two routes rely on what the object reports about itself. The library scan comes last
  // because it accepts the first coclass that fits, and several may implement the same interface.
  return fromClassInfo2(object, found) || fromClassInfo(object, found) ||
         fromTypeLibrary(object, [&](ITypeInfo* coclass) { return defaultSource(coclass, found); });
}

bool findDefaultInterface(IUnknown* object, REFCLSID clsid, ComPtr<ITypeInfo>& info, ComPtr<IUnknown>& pointer) {
  info.Reset();
  pointer.Reset();
  if (!object) return false;
  // A coclass counts only if the object really answers for its default interface, so a wrong
  // candidate is refused and the next route is tried. info is set after the pointer is obtained,
  // which keeps the two describing the same interface.
  auto take = [&](ITypeInfo* coclass) {
    ComPtr<ITypeInfo> table = defaultInterface(coclass);
    Attributes a;
    if (!table || !attributes(table.Get(), a) ||
        FAILED(object->QueryInterface(a.guid, reinterpret_cast<void**>(pointer.ReleaseAndGetAddressOf()))))
      return false;
    info = table;
    return true;
  };
  ComPtr<ITypeInfo> provided = providedClass(object);
  if (provided && take(provided.Get())) return true;
  // The registered library helps objects that give neither class information nor IDispatch; with
  // CLSID_NULL this route yields nothing.
  ComPtr<ITypeInfo> registered = registeredClass(clsid);
  if (registered && take(registered.Get())) return true;
  return fromTypeLibrary(object, take);
}

std::unique_ptr<EventConnection> connectEvent(IUnknown* object, const wchar_t* name,
                                              std::function<void(const DISPPARAMS&)> handler, IUnknown* lifeline) {
  EventInterface events;
  if (!findEventInterface(object, events)) return nullptr;
  // The name is resolved before connecting, so an unknown event costs no connection.
  DISPID id = memberId(events.info.Get(), name);
  if (id == DISPID_UNKNOWN) return nullptr;
  try {
    return std::make_unique<EventConnection>(
        object, events.iid,
        [id, handler = std::move(handler)](DISPID got, const DISPPARAMS& params) {
          // The connection is to the whole interface, so other events may arrive as well: with id
          // 5, a call for 6 is dropped.
          if (got == id) handler(params);
        },
        lifeline);
  } catch (...) {
    // No connection point for it, or the object refuses the sink.
    return nullptr;
  }
}

}  // namespace kw::win
