#pragma once
// What each companion DLL tells the entry points they share
// (companion_exports.cpp, compiled into every companion): its classes,
// what registration writes for them, and whether the DLL may be unloaded.
#include <windows.h>

#include <cstddef>
#include <cstdlib>
#include <mutex>

#include "com/class_factory.h"
#include "com/registry.h"
#include "sim/call_log.h"

namespace kw::win {

struct CompanionServer {
  // The two tables have one row per class, in the same order.
  template <std::size_t N>
  constexpr CompanionServer(const ClassEntry (&classTable)[N], const ClassRegistration (&registrationTable)[N],
                            bool keepLoaded)
      : classes(classTable), registrations(registrationTable), count(N), staysLoaded(keepLoaded) {}

  const ClassEntry* classes;
  const ClassRegistration* registrations;
  std::size_t count;
  // The companion's state is the process's: DllCanUnloadNow always refuses.
  bool staysLoaded;
};

// The stand-ins keep a record of the newest calls within a budget of bytes;
// a host that runs for long may keep less (KW_SIM_HISTORY_BYTES, the soak).
inline void limitHistory(CallLog& log) {
  if (const char* bytes = std::getenv("KW_SIM_HISTORY_BYTES")) log.setHistoryBytes(std::strtoul(bytes, nullptr, 10));
}

// A stand-in's simulation is the process's, and controls in several
// apartments call it from their own threads: one call at a time in each
// DLL. Recursive, for the events that a call raises on its own thread.
inline std::recursive_mutex& companionLock() {
  static std::recursive_mutex lock;
  return lock;
}

// The entries of a stand-in object that reach the simulation: its calls
// (by name, as every client of ours makes them) and its release.
template <class Base>
class OneCallAtATime : public Base {
 public:
  using Base::Base;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                          DISPID* ids) override {
    std::lock_guard hold(companionLock());
    return Base::GetIDsOfNames(riid, names, count, lcid, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override {
    std::lock_guard hold(companionLock());
    return Base::Invoke(id, riid, lcid, flags, params, result, exception, argumentError);
  }
  ULONG STDMETHODCALLTYPE Release() override {
    std::lock_guard hold(companionLock());
    return Base::Release();
  }
};

// createObject under the lock: creation reaches the simulation too.
template <class T>
HRESULT createOneAtATime(REFIID iid, void** object) {
  std::lock_guard hold(companionLock());
  return createObject<T>(iid, object);
}

// Defined once in each companion DLL.
const CompanionServer& companionServer();

}  // namespace kw::win
