/*
 * Delivers an outside object's events to a C++ handler. EventConnection finds the connection point
 * and advises an EventSink wrapped around the handler; events then arrive at the sink's Invoke and
 * go on by identifier and parameters. The source may hold the sink longer than the connection
 * lives, so detach empties it and later events are accepted and dropped.
 */
#include "com/event_sink.h"

#include <ocidl.h>

#include "com/errors.h"
#include "com/facet.h"
#include "com/single_interface.h"

namespace kw::win {

class EventSink final : public SingleInterface<IDispatch> {
 public:
  EventSink(REFIID events, EventConnection::Handler handler, IUnknown* lifeline)
      : iid_(events), handler_(std::move(handler)), lifeline_(lifeline) {}

  // lifeline_ is not a counted reference, so it must be cleared before the object it points to can
  // go away.
  void detach() {
    handler_ = nullptr;
    lifeline_ = nullptr;
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                   UINT*) override {
    if (result) VariantInit(result);
    if (!handler_) return S_OK;
    // Stands in when the source passes no parameter block, as the handler takes a reference.
    DISPPARAMS none{};
    // The handler may end the connection; it stays callable until it returns.
    EventConnection::Handler handler = handler_;
    // No exception may cross into the source; a handler that throws still answers S_OK.
    try {
      if (lifeline_) {
        KeepAlive hold(*lifeline_);
        handler(id, params ? *params : none);
      } else {
        handler(id, params ? *params : none);
      }
    } catch (...) {
    }
    return S_OK;
  }

 protected:
  // The event interface as well: the point asks the sink for it.
  bool answers(REFIID iid) const override { return iid == IID_IDispatch || iid == iid_; }

 private:
  IID iid_;
  EventConnection::Handler handler_;
  IUnknown* lifeline_;
};

EventConnection::EventConnection(IUnknown* source, REFIID events, Handler handler, IUnknown* lifeline) {
  Microsoft::WRL::ComPtr<IConnectionPointContainer> container;
  check(source->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container.GetAddressOf())));
  check(container->FindConnectionPoint(events, &point_), container.Get(), IID_IConnectionPointContainer);
  // Not Attach: mingw's ComPtr::Attach adds a reference, WRL's does not.
  auto* sink = new EventSink(events, std::move(handler), lifeline);
  sink_ = sink;
  // sink_ holds its own reference by now, so the one from creation is given back.
  sink->Release();
  HRESULT hr = point_->Advise(sink_.Get(), &cookie_);
  if (FAILED(hr)) {
    // The destructor does not run for a constructor that throws, so the sink is emptied here.
    sink_->detach();
    check(hr, point_.Get(), IID_IConnectionPoint);
  }
}

EventConnection::~EventConnection() {
  // Detached first, so that an event fired during Unadvise no longer reaches the handler.
  sink_->detach();
  if (point_ && cookie_) point_->Unadvise(cookie_);
}

}  // namespace kw::win
