#pragma once
// From the options to a running link: the map file read and checked, the
// Modbus client made (it connects on its first call, not here).
#include <memory>
#include <optional>
#include <string>

#include "host/plc_options.h"
#include "modbus/modbus_plc.h"

namespace kw::live {

// The reason, naming the file and line, when the map cannot be used.
std::optional<std::string> openPlc(const PlcOptions& options, std::shared_ptr<modbus::ModbusPlc>& out,
                                   modbus::Clock clock = modbus::steadyMs);

}  // namespace kw::live
