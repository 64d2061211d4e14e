#pragma once
// Timers of the control as window timers of one hidden message-only window
// per loaded DLL; their ticks arrive through the thread's message queue.
#include <windows.h>
#include <unknwn.h>

#include <functional>
#include <memory>

#include "outside/host_services.h"

namespace kw::win {

// lifeline: held while the handler runs (may be null).
std::unique_ptr<ITimer> createWindowTimer(std::int32_t intervalMs, std::function<void()> onTick, IUnknown* lifeline);

// Unregisters the timer window's class; for the DLL's unloading.
void releaseTimerWindowClass();

}  // namespace kw::win
