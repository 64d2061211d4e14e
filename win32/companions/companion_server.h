#pragma once
// What each companion DLL tells the entry points they share
// (companion_exports.cpp, compiled into every companion): its classes,
// what registration writes for them, and whether the DLL may be unloaded.
#include <windows.h>

#include <cstddef>
#include <cstdlib>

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

// Defined once in each companion DLL.
const CompanionServer& companionServer();

}  // namespace kw::win
