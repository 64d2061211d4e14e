#pragma once
// A text in holding registers: two characters a register, the first in the
// high byte, in Windows-1252, padded with NUL; it ends at the first NUL.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "outside/text.h"

namespace kw::modbus {

// The registers for the text, or why it cannot be held without a loss:
// longer than 2 × count bytes, a character outside the code page, or a NUL
// (which would end it early).
std::optional<std::string> encodeText(StringView text, std::size_t count, std::vector<std::uint16_t>& registers);

String decodeText(const std::uint16_t* registers, std::size_t count);

}  // namespace kw::modbus
