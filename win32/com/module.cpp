#include "com/module.h"

namespace kw::win {

namespace {
HINSTANCE instance_ = nullptr;
// The apartment's thread and any other that creates objects may count.
volatile LONG locks_ = 0;
}  // namespace

void setModuleInstance(HINSTANCE instance) { instance_ = instance; }
HINSTANCE moduleInstance() { return instance_; }

std::wstring modulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(instance_, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

void lockModule() { InterlockedIncrement(&locks_); }
void unlockModule() { InterlockedDecrement(&locks_); }
bool moduleInUse() { return locks_ != 0; }

}  // namespace kw::win
