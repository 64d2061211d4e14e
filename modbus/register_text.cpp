/*
 * Converts a text to register values and back. encodeText refuses whatever would not survive the
 * round trip, and fills the registers only after its last check; decodeText refuses nothing and
 * takes the registers as they come.
 */
#include "modbus/register_text.h"

#include <cstdio>

#include "outside/text.h"

namespace kw::modbus {

std::optional<std::string> encodeText(StringView text, std::size_t count, std::vector<std::uint16_t>& registers) {
  std::string bytes = toWindows1252(text);
  // The code page maps what it lacks to '?': a text that does not come back
  // whole had such a character.
  String back = fromWindows1252(bytes);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char buf[96];
    if (text[i] == 0) {
      std::snprintf(buf, sizeof buf, "the text holds a NUL character at position %zu", i + 1);
      return std::string(buf);
    }
    // A '?' typed in the text equals itself and passes; one put in for another character differs
    // here.
    if (i >= back.size() || back[i] != text[i]) {
      std::snprintf(buf, sizeof buf, "character U+%04X at position %zu is not in Windows-1252",
                    static_cast<unsigned>(text[i]), i + 1);
      return std::string(buf);
    }
  }
  if (bytes.size() > 2 * count)
    return "text of " + std::to_string(bytes.size()) + " characters does not fit in " + std::to_string(count) +
           " registers (at most " + std::to_string(2 * count) + ")";
  // "ABC" in 2 registers becomes 0x4142 and 0x4300. A text that fills all registers gets no NUL,
  // and decodeText then ends at count.
  bytes.resize(2 * count, '\0');
  registers.assign(count, 0);
  for (std::size_t r = 0; r < count; ++r)
    registers[r] = static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[2 * r]) << 8) |
                                              static_cast<unsigned char>(bytes[2 * r + 1]));
  return std::nullopt;
}

String decodeText(const std::uint16_t* registers, std::size_t count) {
  std::string bytes;
  for (std::size_t r = 0; r < count; ++r) {
    // Split by shifting, so the result does not depend on the machine's byte order.
    char high = static_cast<char>(registers[r] >> 8), low = static_cast<char>(registers[r] & 0xFF);
    if (high == 0) break;
    bytes.push_back(high);
    if (low == 0) break;
    bytes.push_back(low);
  }
  return fromWindows1252(bytes);
}

}  // namespace kw::modbus
