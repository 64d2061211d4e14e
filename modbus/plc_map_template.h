#pragma once
// A complete map for one machine to start from: the state variable, both
// flags and the six texts, in consecutive registers and coils from a base.
#include <cstdint>
#include <optional>
#include <string>

#include "outside/text.h"

namespace kw::modbus {

struct Layout {
  String name;                 // the machine's name (MB)
  std::int16_t machine = 1;    // its number (NR)
  std::int32_t base = 0;       // first register and first coil
  std::int32_t textRegisters = 10;
};

// The map text, or the reason the layout cannot be mapped (addresses past
// 65535, a text length out of range, a name that no map line can hold).
std::optional<std::string> mapTemplate(const Layout& layout, std::string& text);

}  // namespace kw::modbus
