/*
 * Keeps the DLL's instance handle and its use counts. setModuleInstance must run before
 * modulePath, which with a null handle names the process's executable instead.
 */
#include "com/module.h"

namespace kw::win {

namespace {
HINSTANCE instance_ = nullptr;
// Objects live on the threads of several apartments: the counts are atomic.
volatile LONG objects_ = 0;
volatile LONG serverLocks_ = 0;
}  // namespace

void setModuleInstance(HINSTANCE instance) { instance_ = instance; }
HINSTANCE moduleInstance() { return instance_; }

std::wstring modulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(instance_, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A cut-off name returns the full buffer size: 260 of 260 means a retry with 520.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

void lockModule() { InterlockedIncrement(&objects_); }
void unlockModule() { InterlockedDecrement(&objects_); }

void lockServer() { InterlockedIncrement(&serverLocks_); }

void unlockServer() {
  for (LONG locks = serverLocks_; locks > 0;) {
    // Stores only if no other thread changed the count; otherwise the loop tests the value found.
    LONG seen = InterlockedCompareExchange(&serverLocks_, locks - 1, locks);
    if (seen == locks) return;
    locks = seen;
  }
}

bool moduleInUse() { return objects_ != 0 || serverLocks_ != 0; }

}  // namespace kw::win
