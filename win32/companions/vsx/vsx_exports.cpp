// The classes of VSXServer.dll (VSXServerAlt.dll, VSXServerNonDual.dll: the same with other
// identifiers), the simulated variable server, for the companions' entry
// points; the server's identifiers are defined here.
#include <initguid.h>

#include <windows.h>

#include "com/class_factory.h"
#include "com/registry.h"
#include "companions/companion_server.h"
#include "companions/vsx/vsx_objects.h"
#include "companions/vsx/vsx_types.h"

namespace kw::win {

namespace {

const ClassEntry kClasses[] = {
    {&CLSID_VSXGlobal, createGlobal},
    {&CLSID_VSXServer, createServer},
    {&CLSID_VSXStation, createStation},
    {&CLSID_VSXDataAccess, createDataAccess},
};

const ClassRegistration kRegistrations[] = {
    {&CLSID_VSXGlobal, L"VSX global object (simulated)", L"" KW_VSX_PROGIDS ".VSXGlobal", &LIBID_VSXServerLib, L"1.0"},
    {&CLSID_VSXServer, L"VSX server (simulated)", L"" KW_VSX_PROGIDS ".VSXServer", &LIBID_VSXServerLib, L"1.0"},
    {&CLSID_VSXStation, L"VSX station (simulated)", L"" KW_VSX_PROGIDS ".VSXStation", &LIBID_VSXServerLib, L"1.0"},
    {&CLSID_VSXDataAccess, L"VSX data access (simulated)", L"" KW_VSX_PROGIDS ".VSXDataAccess", &LIBID_VSXServerLib,
     L"1.0"},
};

// The simulation lives as long as the process: a test reads it after the
// control has let go of every object, so the DLL stays loaded.
constexpr CompanionServer kServer(kClasses, kRegistrations, true);

}  // namespace

const CompanionServer& companionServer() { return kServer; }

}  // namespace kw::win
