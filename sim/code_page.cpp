/*
 * Converts between UTF-16 text and Windows-1252 bytes. Both directions use kHigh, indexed by the
 * byte minus 0x80; outside that range byte and character have the same value.
 */
#include "sim/code_page.h"

namespace kw {
namespace {
// 0x80..0x9F; 0 marks a byte without a character.
const char16_t kHigh[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                            0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
}  // namespace

std::string toWindows1252(StringView text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    char mapped = '?';
    // U+20AC is found at index 0 and becomes byte 0x80.
    for (int i = 0; i < 32; ++i)
      if (kHigh[i] == c && c != 0) mapped = static_cast<char>(0x80 + i);
    out.push_back(mapped);
  }
  return out;
}

String fromWindows1252(const std::string& bytes) {
  String out;
  out.reserve(bytes.size());
  for (char b : bytes) {
    auto u = static_cast<unsigned char>(b);
    // A byte without a character keeps its value, 0x81 becoming U+0081, so the text has as many
    // units as there were bytes.
    if (u >= 0x80 && u < 0xA0) out.push_back(kHigh[u - 0x80] ? kHigh[u - 0x80] : static_cast<char16_t>(u));
    else out.push_back(static_cast<char16_t>(u));
  }
  return out;
}

}  // namespace kw
