#pragma once
// One family of interfaces of an object that owns all its state: the
// facet's IUnknown is the owner's, so every facet of one object shares its
// identity and its reference count.
#include <windows.h>
#include <unknwn.h>

namespace kw::win {

template <class Owner, class... Interfaces>
class Facet : public Interfaces... {
 public:
  explicit Facet(Owner& owner) : owner_(owner) {}
  Facet(const Facet&) = delete;
  Facet& operator=(const Facet&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return owner_.QueryInterface(iid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return owner_.AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return owner_.Release(); }

 protected:
  ~Facet() = default;
  Owner& owner_;
};

// Holds a reference to an object while one of its handlers runs, so that a
// host that lets go of it from inside the handler cannot destroy it under it.
class KeepAlive {
 public:
  explicit KeepAlive(IUnknown& object) : object_(object) { object_.AddRef(); }
  KeepAlive(const KeepAlive&) = delete;
  KeepAlive& operator=(const KeepAlive&) = delete;
  ~KeepAlive() { object_.Release(); }

 private:
  IUnknown& object_;
};

}  // namespace kw::win
