/*
 * Keeps the sinks advised on one outgoing interface and calls events on them, and builds the
 * enumerator and lookup a container answers with. Advise files a sink under a cookie, Unadvise and
 * disconnectAll drop sinks, and fire works on a copy of the list. References to a point are
 * counted on its owner, so a client that holds the point keeps the whole object alive.
 */
#include "com/connection_point.h"

#include <olectl.h>

#include <new>

#include "com/errors.h"
#include "com/late_bound.h"
#include "com/single_interface.h"

namespace kw::win {

// IUnknown yields the point and not the container: the two have separate identities although they
// share one reference count.
HRESULT ConnectionPoint::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
    *object = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = iid_;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  container_.AddRef();
  *container = &container_;
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!sink) return E_POINTER;
  // A sink that does not know the event interface is still taken if it has IDispatch. Either
  // pointer is stored as IDispatch, so iid_ must name an interface derived from it.
  ComPtr<IDispatch> events;
  if (FAILED(sink->QueryInterface(iid_, reinterpret_cast<void**>(events.GetAddressOf()))) &&
      FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(events.GetAddressOf()))))
    return CONNECT_E_CANNOTCONNECT;
  try {
    // Runs before the sink is stored, so a throwing hook leaves the list empty and the cookie 0.
    if (sinks_.empty() && onFirst_) onFirst_();
    // Cookies count up from 1, which leaves the 0 written above to mean no connection.
    sinks_.emplace_back(nextCookie_, events);
  } catch (...) {
    return failureResult(IID_IConnectionPoint);
  }
  *cookie = nextCookie_++;
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
  for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
    if (it->first != cookie) continue;
    // The sink may release its last reference to us in its Release.
    ComPtr<IDispatch> leaving = std::move(it->second);
    sinks_.erase(it);
    // The entry is already erased, so hasSinks() is false inside the hook. The sink itself is
    // released at the return, after the last use of a member.
    if (sinks_.empty() && onLast_) {
      try {
        onLast_();
      } catch (...) {
      }
    }
    return S_OK;
  }
  return CONNECT_E_NOCONNECTION;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections) {
  if (connections) *connections = nullptr;
  return E_NOTIMPL;
}

void ConnectionPoint::fire(DISPID id, Arguments& args) {
  // A sink may unadvise, or advise another, from inside its handler.
  std::vector<ComPtr<IDispatch>> targets;
  // The copies hold references: a sink unadvised midway stays valid and still hears this event,
  // one advised midway waits for the next.
  for (const auto& s : sinks_) targets.push_back(s.second);
  for (const auto& sink : targets) {
    try {
      // The sinks share args, so what one writes into a reference argument is what the next one
      // sees.
      invoke(sink.Get(), id, DISPATCH_METHOD, args);
    } catch (...) {
    }
  }
}

void ConnectionPoint::disconnectAll() {
  // Released at the end of the function, when the list is empty and the hook has run. Without
  // sinks the hook is not called, so a second call does nothing.
  auto leaving = std::move(sinks_);
  sinks_.clear();
  if (!leaving.empty() && onLast_) {
    try {
      onLast_();
    } catch (...) {
    }
  }
}

namespace {

class PointEnumerator final : public SingleInterface<IEnumConnectionPoints> {
 public:
  explicit PointEnumerator(std::vector<ComPtr<IConnectionPoint>> points, std::size_t position = 0)
      : points_(std::move(points)), position_(position) {}

  HRESULT STDMETHODCALLTYPE Next(ULONG wanted, IConnectionPoint** out, ULONG* fetched) override {
    if (!out || (wanted > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    while (n < wanted && position_ < points_.size()) points_[position_++].CopyTo(&out[n++]);
    if (fetched) *fetched = n;
    // With one point left, Next(2) hands out 1 and returns S_FALSE.
    return n == wanted ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    position_ += count;
    // Clamped to the end: with one point, Skip(3) from the start stops at 1.
    if (position_ > points_.size()) {
      position_ = points_.size();
      return S_FALSE;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IEnumConnectionPoints** out) override {
    if (!out) return E_POINTER;
    *out = new (std::nothrow) PointEnumerator(points_, position_);
    return *out ? S_OK : E_OUTOFMEMORY;
  }

 private:
  std::vector<ComPtr<IConnectionPoint>> points_;
  std::size_t position_;
};

}  // namespace

HRESULT enumerateConnectionPoints(IConnectionPoint* const* points, std::size_t count, IEnumConnectionPoints** out) {
  if (!out) return E_POINTER;
  try {
    // Takes a reference to each point, which the enumerator holds for as long as it lives.
    std::vector<ComPtr<IConnectionPoint>> list(points, points + count);
    *out = new PointEnumerator(std::move(list));
    return S_OK;
  } catch (...) {
    *out = nullptr;
    return E_OUTOFMEMORY;
  }
}

HRESULT findConnectionPoint(ConnectionPoint* const* points, std::size_t count, REFIID iid, IConnectionPoint** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    if (points[i]->iid() != iid) continue;
    points[i]->AddRef();
    *out = points[i];
    return S_OK;
  }
  return CONNECT_E_NOCONNECTION;
}

}  // namespace kw::win
