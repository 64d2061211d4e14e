#pragma once
// The module-wide state of the controls (the error report and the variable
// server's global object), one for each apartment: the outside objects in
// it belong to the apartment that made them. Kept while the DLL is loaded,
// so that a host that rebuilds its screen finds it again.
#include <windows.h>

#include "control/environment.h"

namespace kw::win {

// The state of the calling thread's apartment.
kw::ModuleState& moduleState();

// For DllCanUnloadNow, in the apartment that asks: S_FALSE while an object
// lives; else that apartment's state is released, and S_OK unless another
// apartment's state still holds outside objects.
HRESULT releaseModuleState();

}  // namespace kw::win
