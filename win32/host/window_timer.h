#pragma once
// Timers of the control as window timers of a hidden message-only window,
// one for each thread that has timers: a control's ticks arrive through the
// message queue of the thread that created it, never of another apartment.
#include <windows.h>
#include <unknwn.h>

#include <functional>
#include <memory>

#include "outside/host_services.h"

namespace kw::win {

// lifeline: held while the handler runs (may be null). The timer is used
// and destroyed on the thread that created it.
std::unique_ptr<ITimer> createWindowTimer(std::int32_t intervalMs, std::function<void()> onTick, IUnknown* lifeline);

// Unregisters the timer window's class; for the DLL's unloading.
void releaseTimerWindowClass();

}  // namespace kw::win
