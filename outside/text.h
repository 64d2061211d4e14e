#pragma once
// UTF-16 strings as the control's character model, with the few helpers that
// keep positions and lengths in code units.
#include <cstdint>
#include <string>
#include <string_view>

namespace kw {

using String = std::u16string;
using StringView = std::u16string_view;

// One character read from UTF-8. Ill-formed input gives U+FFFD for each
// maximal ill-formed subpart, as the Unicode standard recommends, so that
// nothing after a bad byte is lost; `truncated` marks a subpart that the
// end of the input cut short and that more bytes could still complete.
struct Utf8Char {
  char32_t code = 0;
  std::size_t length = 0;  // bytes taken, at least 1
  bool wellFormed = false;
  bool truncated = false;
};
// The character at the front of bytes, which must not be empty.
Utf8Char decodeUtf8(std::string_view bytes);
// Well-formed throughout: no overlong form, surrogate or value past U+10FFFF.
bool validUtf8(std::string_view bytes);
// A code point as UTF-8; surrogates and values past U+10FFFF become U+FFFD.
void appendUtf8(char32_t code, std::string& out);

// ASCII literal or UTF-8 text to UTF-16.
String u16(std::string_view utf8);
// UTF-16 to UTF-8 (unpaired surrogates become U+FFFD).
std::string utf8(StringView text);
// The code point at text[at] and the units it takes (2 for a surrogate pair);
// an unpaired surrogate stands for itself.
char32_t codePointAt(StringView text, std::size_t at, std::size_t& units);

// Windows-1252, the ANSI code page of German and English Windows systems.
// Characters without a place in it become '?'; its five unassigned bytes
// read as the C1 controls of the same value, as Windows reads them.
std::string toWindows1252(StringView text);
String fromWindows1252(std::string_view bytes);

// Decimal text without blanks, a minus sign in front when negative.
String decimal(std::int64_t value);

// Removes leading and trailing space characters (U+0020) only.
String trimSpaces(StringView text);

// ASCII upper case; other characters stay.
String upperAscii(StringView text);

// Case-insensitive comparison for ASCII letters.
bool equalsNoCase(StringView a, StringView b);

}  // namespace kw
