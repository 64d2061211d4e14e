#include "ocx/module_state.h"

#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "com/module.h"

namespace kw::win {

namespace {

struct Apartment {
  HANDLE thread = nullptr;  // to learn that it has ended
  kw::ModuleState* state = nullptr;
};

std::mutex tableLock;

// Never destroyed, nor is what it holds released from here: the library
// may be unloaded without DllCanUnloadNow (at CoUninitialize, at the
// process's end), and outside objects must not be released from DllMain.
std::map<DWORD, Apartment>& apartments() {
  static auto* table = new std::map<DWORD, Apartment>();
  return *table;
}

bool ended(const Apartment& a) { return WaitForSingleObject(a.thread, 0) == WAIT_OBJECT_0; }

bool holdsOutsideObjects(const kw::ModuleState& state) { return state.errorObject || state.global; }

// The apartment of a thread that has ended is gone, and its objects with it:
// their pointers are forgotten, never called.
void forget(Apartment& a) {
  if (!holdsOutsideObjects(*a.state)) delete a.state;
  CloseHandle(a.thread);
}

}  // namespace

kw::ModuleState& moduleState() {
  DWORD id = GetCurrentThreadId();
  std::lock_guard hold(tableLock);
  auto& table = apartments();
  auto found = table.find(id);
  if (found != table.end()) {
    if (!ended(found->second)) return *found->second.state;
    // An ended thread whose id this one now has.
    forget(found->second);
    table.erase(found);
  }
  HANDLE thread = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, SYNCHRONIZE, FALSE, 0))
    throw std::bad_alloc();
  auto state = std::make_unique<kw::ModuleState>();
  try {
    table[id] = Apartment{thread, state.get()};
  } catch (...) {
    CloseHandle(thread);
    throw;
  }
  return *state.release();
}

HRESULT releaseModuleState() {
  std::unique_ptr<kw::ModuleState> own;
  bool othersHold = false;
  {
    // Under the lock: a control created meanwhile counts before it asks
    // for its state.
    std::lock_guard hold(tableLock);
    if (moduleInUse()) return S_FALSE;
    auto& table = apartments();
    for (auto it = table.begin(); it != table.end();) {
      Apartment& a = it->second;
      if (ended(a)) {
        forget(a);
      } else if (it->first == GetCurrentThreadId()) {
        own.reset(a.state);
        CloseHandle(a.thread);
      } else if (holdsOutsideObjects(*a.state)) {
        // Only its own thread may release them.
        othersHold = true;
        ++it;
        continue;
      } else {
        delete a.state;
        CloseHandle(a.thread);
      }
      it = table.erase(it);
    }
  }
  // Released outside the lock, on the apartment's own thread; a control
  // that releasing creates finds a fresh state.
  own.reset();
  return othersHold ? S_FALSE : S_OK;
}

}  // namespace kw::win
