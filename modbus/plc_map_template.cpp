/*
 * Checks a machine's layout and then writes a starting map for it, in the line format that
 * parseMap reads. The state takes the register at the base and the six texts follow it; the two
 * flags take the coils at the base and one above. The text is assigned only after the last check,
 * so a refused layout leaves it untouched.
 */
#include "modbus/plc_map_template.h"

#include "control/names.h"
#include "modbus/plc_map.h"
#include "transfer/plc_names.h"

namespace kw::modbus {

std::optional<std::string> mapTemplate(const Layout& l, std::string& text) {
  if (l.textRegisters < 1 || l.textRegisters > kMaxTextRegisters)
    return "--text-registers must be from 1 to " + std::to_string(kMaxTextRegisters);
  if (l.base < 0 || l.base > 65535) return "--base must be an address from 0 to 65535";
  // The state register, then six texts; coils: the send flag, the read request.
  std::int64_t lastRegister = std::int64_t{l.base} + 6 * std::int64_t{l.textRegisters};
  // With 10 registers a text, the highest base that passes is 65475, whose last register is 65535.
  if (lastRegister > 65535)
    return "the registers " + std::to_string(l.base) + " to " + std::to_string(lastRegister) +
           " pass the last address 65535";
  if (l.base + 1 > 65535) return "the coils " + std::to_string(l.base) + " and " + std::to_string(l.base + 1) +
                                 " pass the last address 65535";
  for (char16_t c : l.name)
    if (c == u'\r' || c == u'\n') return "a machine name with a line break cannot stand in a map line";

  auto line = [](const String& name, const std::string& where) { return utf8(name) + " = " + where + "\n"; };
  text = "# PLC map of machine " + utf8(l.name) + " " + std::to_string(l.machine) +
         ": PLC variable name = area address type\n"
         "# hr: holding registers, coil: coils; zero-based protocol addresses.\n";
  text += line(plcVariableName(l.name, u"_ocr_zustand", l.machine), "hr " + std::to_string(l.base) + " int16");
  text += line(plcSendFlagName(l.name, l.machine), "coil " + std::to_string(l.base) + " bool");
  text += line(plcReadRequestName(l.name, l.machine), "coil " + std::to_string(l.base + 1) + " bool");
  // Each text starts where the one before ended: base 0 with 10 registers gives 1, 11, 21, 31, 41
  // and 51, the last ending at 60.
  std::int64_t address = l.base + 1;
  for (int b = 1; b <= 2; ++b)
    for (int n = 1; n <= 3; ++n, address += l.textRegisters)
      text += line(plcTextName(l.name, l.machine, b, n),
                   "hr " + std::to_string(address) + " string " + std::to_string(l.textRegisters));
  return std::nullopt;
}

}  // namespace kw::modbus
