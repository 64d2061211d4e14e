#pragma once
// Outside objects bound as a late-bound caller binds them: every member
// called by its name, whose dispatch identifier is looked up once and kept
// for the object's life, through IDispatch, or when the object gives none or
// its IDispatch does not know the name, through the type information of its
// class's default interface (an automation interface that is not dual); the
// object's event interface found from the object itself, and each event's
// dispatch identifier by its name in that interface's type information.
#include <windows.h>
#include <oaidl.h>

#include <wrl/client.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "com/event_sink.h"
#include "com/late_bound.h"

namespace kw::win {

using Microsoft::WRL::ComPtr;

// An object as created, with its class identifier (CLSID_NULL: unknown).
struct Component {
  ComPtr<IUnknown> object;
  CLSID clsid = CLSID_NULL;
};

class BoundObject {
 public:
  explicit BoundObject(ComPtr<IDispatch> object);
  explicit BoundObject(Component component);

  // Null when the object gives no IDispatch.
  IDispatch* get() const { return dispatch_.Get(); }
  IUnknown* unknown() const { return object_.Get(); }
  // The member's dispatch identifier; a name the object does not know is error 438.
  DISPID id(const wchar_t* name);

  // A member whose result is used: method and property get together, so
  // that a member declared as a property with arguments answers too.
  Variant value(const wchar_t* name, Arguments& args);
  // A method whose result the caller ignores: invoked as a method only.
  Variant call(const wchar_t* name, Arguments& args);
  // A property put; the last argument is the value assigned.
  void put(const wchar_t* name, Arguments& args);

 private:
  struct Member {
    std::wstring name;
    DISPID id;
    bool typed;  // through the default interface
  };
  const Member& member(const wchar_t* name);
  Variant call(const wchar_t* name, WORD flags, Arguments& args);
  bool findTyped();

  ComPtr<IUnknown> object_;
  ComPtr<IDispatch> dispatch_;
  CLSID clsid_ = CLSID_NULL;
  std::vector<Member> ids_;
  // The class's default interface: looked for once, on the first name
  // that IDispatch does not give.
  bool typedLooked_ = false;
  ComPtr<ITypeInfo> typedInfo_;
  ComPtr<IUnknown> typedInterface_;
  IID typedIid_ = IID_NULL;
};

// A result used, by dispatch identifier.
inline constexpr WORD kGetOrCall = DISPATCH_METHOD | DISPATCH_PROPERTYGET;

// The default event interface of an object and its type information.
struct EventInterface {
  IID iid = IID_NULL;
  ComPtr<ITypeInfo> info;
};

// Found from IProvideClassInfo2::GetGUID, else the coclass that
// IProvideClassInfo gives, else the coclass in the object's type library
// that implements its interface; false when none of these names one.
bool findEventInterface(IUnknown* object, EventInterface& found);

// The coclass's default interface as a table of operations and the object's
// pointer to it, its coclass found as for the event interface or, failing
// that, in the registered type library of clsid; false when there is none
// or it is a dispatch interface only.
bool findDefaultInterface(IUnknown* object, REFCLSID clsid, ComPtr<ITypeInfo>& info, ComPtr<IUnknown>& pointer);

// The dispatch identifier of member name in info; DISPID_UNKNOWN when none.
DISPID memberId(ITypeInfo* info, const wchar_t* name);

// The event named name of the object's default event interface, handed to
// handler while the connection lives; null when the object names no event
// interface, the interface has no event of that name, or the object
// refuses the connection.
std::unique_ptr<EventConnection> connectEvent(IUnknown* object, const wchar_t* name,
                                              std::function<void(const DISPPARAMS&)> handler, IUnknown* lifeline);

}  // namespace kw::win
