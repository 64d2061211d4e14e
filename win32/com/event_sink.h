#pragma once
// Receiving the events of an outside object: a dispatch sink advised to the
// object's connection point for one event interface, for as long as the
// connection object lives.
#include <windows.h>
#include <oaidl.h>
#include <ocidl.h>

#include <wrl/client.h>

#include <functional>

namespace kw::win {

class EventSink;

class EventConnection {
 public:
  using Handler = std::function<void(DISPID id, const DISPPARAMS& params)>;
  // Throws ComError when the object has no such connection point.
  // lifeline: held while the handler runs (may be null).
  EventConnection(IUnknown* source, REFIID events, Handler handler, IUnknown* lifeline);
  EventConnection(const EventConnection&) = delete;
  EventConnection& operator=(const EventConnection&) = delete;
  // Unadvises; an event that still arrives afterwards reaches nobody.
  ~EventConnection();

 private:
  Microsoft::WRL::ComPtr<IConnectionPoint> point_;
  Microsoft::WRL::ComPtr<EventSink> sink_;
  DWORD cookie_ = 0;
};

}  // namespace kw::win
