#pragma once
// The view's text (UTF-8 rows with ANSI colour escapes) as console cells,
// and console key events as the bytes a VT terminal sends: the pure part of
// the Windows console terminal, testable without a console.
#include <cstdint>
#include <string>
#include <vector>

namespace kw::term {

struct Cell {
  char16_t ch = u' ';
  std::uint16_t attributes = 0x07;
  bool operator==(const Cell&) const = default;
};

// The console's marks of the two cells of a wide character (its
// COMMON_LVB_LEADING_BYTE and COMMON_LVB_TRAILING_BYTE).
inline constexpr std::uint16_t kLeadingCell = 0x0100;
inline constexpr std::uint16_t kTrailingCell = 0x0200;

// One row of width cells; what is past the width is cut, the rest blank.
// Each character takes the columns the view counts for it (system/text_width.h).
std::vector<Cell> rowCells(const std::string& row, int width);

// A key press: the virtual-key code, the character it gives (0 for none),
// and whether Ctrl was held. Appends the bytes to out.
void keyBytes(std::uint16_t virtualKey, char16_t character, bool control, std::string& out);

}  // namespace kw::term
