/*
 * Measures text in terminal columns, summing utf8proc's width of each code point, and finds the
 * single character into which a base and its marks compose.
 */
#include "system/text_width.h"

#include <utf8proc.h>

#include <string>
#include <vector>

namespace kw::text {

int columns(char32_t c) {
  if (c >= 0xD800 && c <= 0xDFFF) return 1;
  if (c > 0x10FFFF) return 1;
  return utf8proc_charwidth(static_cast<utf8proc_int32_t>(c));
}

int columns(StringView s) {
  int w = 0;
  // codePointAt() sets units to what it consumed, which is what moves the loop on.
  for (std::size_t i = 0, units = 0; i < s.size(); i += units) w += columns(codePointAt(s, i, units));
  return w;
}

char32_t composedBase(std::u32string_view cluster) {
  if (cluster.empty()) return 0;
  std::string bytes;
  for (char32_t c : cluster) appendUtf8(c, bytes);
  const auto options = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);
  // A first guess at the size; when it is too small, utf8proc_decompose() returns the length it
  // needs and is called again.
  std::vector<utf8proc_int32_t> buffer(cluster.size() * 4 + 4);
  auto n = utf8proc_decompose(reinterpret_cast<const utf8proc_uint8_t*>(bytes.data()),
                              static_cast<utf8proc_ssize_t>(bytes.size()), buffer.data(),
                              static_cast<utf8proc_ssize_t>(buffer.size()), options);
  if (n > static_cast<utf8proc_ssize_t>(buffer.size())) {
    buffer.resize(static_cast<std::size_t>(n));
    n = utf8proc_decompose(reinterpret_cast<const utf8proc_uint8_t*>(bytes.data()),
                           static_cast<utf8proc_ssize_t>(bytes.size()), buffer.data(), n, options);
  }
  if (n <= 0) return cluster.front();
  // Composes in place, so the base comes first: e followed by U+0301 leaves U+00E9 in buffer[0].
  n = utf8proc_normalize_utf32(buffer.data(), n, options);
  return n > 0 ? static_cast<char32_t>(buffer[0]) : cluster.front();
}

}  // namespace kw::text
