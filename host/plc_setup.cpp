/*
 * Loads the map before it makes the client, so a map that fails to load returns its reason and
 * leaves out as the caller had it.
 */
#include "host/plc_setup.h"

namespace kw::live {

std::optional<std::string> openPlc(const PlcOptions& options, std::shared_ptr<modbus::ModbusPlc>& out,
                                   modbus::Clock clock) {
  modbus::Map map;
  if (auto error = modbus::loadMapFile(options.mapFile, map)) return "--plc-map: " + error->describe();
  out = std::make_shared<modbus::ModbusPlc>(
      modbus::Endpoint{options.host, options.port, options.unit, options.timeoutMs}, std::move(map), std::move(clock));
  return std::nullopt;
}

}  // namespace kw::live
