#pragma once
// One outgoing interface of an object: the sinks that have advised it and
// the firing of its events to them. Its lifetime is its container's.
#include <windows.h>
#include <ocidl.h>

#include <wrl/client.h>

#include <functional>
#include <utility>
#include <vector>

namespace kw::win {

using Microsoft::WRL::ComPtr;

class Arguments;

class ConnectionPoint final : public IConnectionPoint {
 public:
  // owner: the container's identity, which holds this point's references.
  ConnectionPoint(IUnknown& owner, IConnectionPointContainer& container, REFIID events)
      : owner_(owner), container_(container), iid_(events) {}
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return owner_.AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return owner_.Release(); }

  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override;
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** connections) override;

  REFIID iid() const { return iid_; }
  // Called when the first sink advises and when the last one leaves; a
  // first hook that throws refuses the connection.
  void setHooks(std::function<void()> first, std::function<void()> last) {
    onFirst_ = std::move(first);
    onLast_ = std::move(last);
  }
  bool hasSinks() const { return !sinks_.empty(); }
  // Calls member id on every sink advised when the event begins; a sink
  // that fails does not keep the others from hearing it.
  void fire(DISPID id, Arguments& args);
  // Lets go of every sink (the owner is going away).
  void disconnectAll();

 private:
  IUnknown& owner_;
  IConnectionPointContainer& container_;
  IID iid_;
  DWORD nextCookie_ = 1;
  std::vector<std::pair<DWORD, ComPtr<IDispatch>>> sinks_;
  std::function<void()> onFirst_;
  std::function<void()> onLast_;
};

// EnumConnectionPoints over a fixed list of points.
HRESULT enumerateConnectionPoints(IConnectionPoint* const* points, std::size_t count, IEnumConnectionPoints** out);
// FindConnectionPoint over the same list.
HRESULT findConnectionPoint(ConnectionPoint* const* points, std::size_t count, REFIID iid, IConnectionPoint** out);

}  // namespace kw::win
