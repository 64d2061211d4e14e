#pragma once
// What each companion DLL tells the entry points they share
// (companion_exports.cpp, compiled into every companion): its classes,
// what registration writes for them, and whether the DLL may be unloaded.
#include <windows.h>

#include <cstddef>

#include "com/class_factory.h"
#include "com/registry.h"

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

// Defined once in each companion DLL.
const CompanionServer& companionServer();

}  // namespace kw::win
