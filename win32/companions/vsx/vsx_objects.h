#pragma once
// The variable server VSX as a COM server over the simulated plant: one
// simulation per process, shared by every object the server creates.
#include <windows.h>

#include "sim/sim_variable_server.h"

namespace kw::win {

SimVariableServer& simulatedServer();

HRESULT createGlobal(REFIID iid, void** object);
HRESULT createServer(REFIID iid, void** object);
HRESULT createStation(REFIID iid, void** object);
HRESULT createDataAccess(REFIID iid, void** object);

}  // namespace kw::win
