#pragma once
// Whether a host name resolves, asked of the system's resolver: libmodbus
// says "Connection refused" for a name it cannot resolve, which misleads.
#include <optional>
#include <string>

namespace kw::modbus {

// The resolver's reason ("Name or service not known") when the name has no
// address; nothing when it has one. Call it after the socket layer is up
// (on Windows, after libmodbus's first connection attempt).
std::optional<std::string> resolveFailure(const std::string& host, int port);

}  // namespace kw::modbus
