#pragma once
// The columns a terminal gives text, from Unicode's own tables (utf8proc):
// the live view and the Windows console cells count with the same measure,
// so that the frame stands in one column on both systems.
#include <string_view>

#include "outside/text.h"

namespace kw::text {

// 2 for East Asian wide and fullwidth characters, 0 for combining marks and
// other zero-width characters (controls included), 1 for the rest; an
// unpaired surrogate is drawn as U+FFFD and takes one.
int columns(char32_t c);
int columns(StringView text);

// The first character of the canonical composition (NFC) of a base character
// and the marks after it: the base with what composes into it. A console cell
// holds one character, so the marks that do not compose are left out.
char32_t composedBase(std::u32string_view cluster);

}  // namespace kw::text
