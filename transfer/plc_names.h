#pragma once
// The PLC's handshake flags and text variables of the template exchange,
// built anew on every call from the machine's name and number.
#include <cstdint>

#include "control/names.h"
#include "outside/text.h"

namespace kw {

inline String plcSendFlagName(const String& MB, std::int16_t NR) { return plcVariableName(MB, u"_ocr_send", NR); }

inline String plcReadRequestName(const String& MB, std::int16_t NR) {
  return plcVariableName(MB, u"_ocr_read", NR);
}

// block 1 or 2, line 1 to 3, each one digit.
inline String plcTextName(const String& MB, std::int16_t NR, int block, int line) {
  String suffix = decimal(NR) + u"_";
  suffix += static_cast<char16_t>(u'0' + block);
  suffix += static_cast<char16_t>(u'0' + line);
  return plcVariableName(MB, u"_ocr_text", suffix);
}

}  // namespace kw
