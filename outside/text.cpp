/*
 * Converts text between UTF-16, UTF-8 and Windows-1252 and offers small ASCII and decimal helpers.
 * decodeUtf8 holds the rules for reading UTF-8; validUtf8 and u16 step through their input by the
 * length it reports. In the other direction, utf8 joins surrogate pairs with codePointAt and hands
 * the result to appendUtf8. Bad input does not stop a conversion but turns into a replacement
 * character. The functions share no changing state.
 */
#include "outside/text.h"

namespace kw {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Expects a value up to U+10FFFF, which decodeUtf8 guarantees. U+1F600 leaves 0xF600 after the
// subtraction and becomes D83D DE00.
void appendUtf16(char32_t c, String& out) {
  if (c >= 0x10000) {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(c));
  }
}

// 0x80..0x9F; 0 where the code page has no character.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

Utf8Char decodeUtf8(std::string_view s) {
  const auto lead = static_cast<unsigned char>(s[0]);
  // Reads the first byte unchecked, hence the rule that the input must not be empty.
  if (lead < 0x80) return {lead, 1, true, false};
  // The lead byte fixes the length and the range of the second byte; the
  // narrower ranges after E0, ED, F0 and F4 exclude overlong forms,
  // surrogates and values past U+10FFFF.
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // Continuation bytes, C0, C1 and F5 upwards cannot start a character. Taking one byte lets the
    // caller resume at the next.
    return {kReplacement, 1, false, false};
  }
  for (std::size_t k = 1; k < length; ++k) {
    // The input ended inside a character that was well-formed so far: E2 82 alone reports length 2
    // and truncated.
    if (k >= s.size()) return {kReplacement, k, false, true};
    const auto b = static_cast<unsigned char>(s[k]);
    // The offending byte is not counted, since it may start a character itself: E2 41 gives U+FFFD
    // with length 1, and the A is read next.
    if (b < low || b > high) return {kReplacement, k, false, false};
    code = (code << 6) | (b & 0x3Fu);
    // Only the second byte has a narrowed range; later ones may be anything from 80 to BF.
    low = 0x80;
    high = 0xBF;
  }
  return {code, length, true, false};
}

// Empty input is valid; a character cut off at the end is not.
bool validUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    Utf8Char c = decodeUtf8(s.substr(i));
    if (!c.wellFormed) return false;
    i += c.length;
  }
  return true;
}

// Each further byte carries six bits, lowest last: U+20AC becomes E2 82 AC.
void appendUtf8(char32_t cp, std::string& out) {
  if (surrogate(cp) || cp > 0x10FFFF) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

String u16(std::string_view s) {
  String out;
  // Enough for the whole result, because no UTF-8 sequence yields more UTF-16 units than it has
  // bytes.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    Utf8Char c = decodeUtf8(s.substr(i));
    appendUtf16(c.code, out);
    i += c.length;
  }
  return out;
}

// The index must lie within the text. A high surrogate is joined only when a low one follows
// directly; D83D DE00 gives U+1F600 and 2 units.
char32_t codePointAt(StringView s, std::size_t i, std::size_t& units) {
  const char16_t c = s[i];
  units = 1;
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
    units = 2;
    return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
  }
  return c;
}

std::string utf8(StringView s) {
  std::string out;
  out.reserve(s.size());
  // codePointAt sets units before the loop adds it, so a pair is passed over as a whole.
  for (std::size_t i = 0, units = 0; i < s.size(); i += units) appendUtf8(codePointAt(s, i, units), out);
  return out;
}

// Yields one byte per UTF-16 unit, so positions stay the same; a character outside the basic plane
// becomes two question marks.
std::string toWindows1252(StringView text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    char mapped = '?';
    // The zero entries cannot match, because c is at least 0x80 here.
    for (int i = 0; i < 32; ++i)
      if (kWindows1252High[i] == c) mapped = static_cast<char>(0x80 + i);
    out.push_back(mapped);
  }
  return out;
}

String fromWindows1252(std::string_view bytes) {
  String out;
  out.reserve(bytes.size());
  for (char b : bytes) {
    // Where char is signed, bytes from 0x80 up would otherwise widen to negative values and miss
    // the table.
    const auto u = static_cast<unsigned char>(b);
    if (u >= 0x80 && u < 0xA0 && kWindows1252High[u - 0x80]) out.push_back(kWindows1252High[u - 0x80]);
    else out.push_back(static_cast<char16_t>(u));
  }
  return out;
}

String decimal(std::int64_t value) {
  std::string s = std::to_string(value);
  return String(s.begin(), s.end());
}

// Text made only of spaces ends with b equal to e and gives an empty string.
String trimSpaces(StringView text) {
  std::size_t b = 0, e = text.size();
  while (b < e && text[b] == u' ') ++b;
  while (e > b && text[e - 1] == u' ') --e;
  return String(text.substr(b, e - b));
}

String upperAscii(StringView text) {
  String out(text);
  for (auto& c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return out;
}

// Folds only a to z, so ä and Ä count as different.
bool equalsNoCase(StringView a, StringView b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace kw
