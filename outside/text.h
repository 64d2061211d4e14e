#pragma once
// UTF-16 strings as the control's character model, with the few helpers that
// keep positions and lengths in code units.
#include <cstdint>
#include <string>
#include <string_view>

namespace kw {

using String = std::u16string;
using StringView = std::u16string_view;

// ASCII literal or UTF-8 text to UTF-16.
String u16(std::string_view utf8);
// UTF-16 to UTF-8 (unpaired surrogates become U+FFFD).
std::string utf8(StringView text);

// Decimal text without blanks, a minus sign in front when negative.
String decimal(std::int64_t value);

// Removes leading and trailing space characters (U+0020) only.
String trimSpaces(StringView text);

// ASCII upper case; other characters stay.
String upperAscii(StringView text);

// Case-insensitive comparison for ASCII letters.
bool equalsNoCase(StringView a, StringView b);

}  // namespace kw
