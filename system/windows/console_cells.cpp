#include "system/windows/console_cells.h"

#include <sstream>

#include "system/text_width.h"
#include "outside/text.h"

namespace kw::term {

namespace {

// The console's colour bits: blue 1, green 2, red 4, bright 8; ANSI's index
// has red as bit 0 and blue as bit 2.
std::uint16_t consoleColour(int ansi) {
  return static_cast<std::uint16_t>(((ansi & 1) ? 4 : 0) | (ansi & 2) | ((ansi & 4) ? 1 : 0));
}

struct Pen {
  std::uint16_t fg = 7, bg = 0;
  bool bold = false, dim = false, reverse = false;
  std::uint16_t attributes() const {
    std::uint16_t f = fg, b = bg;
    if (bold && f < 8) f |= 8;
    if (dim) f &= 7;
    if (reverse) std::swap(f, b);
    return static_cast<std::uint16_t>(f | (b << 4));
  }
  void apply(int code) {
    if (code == 0) *this = Pen{};
    else if (code == 1) bold = true;
    else if (code == 2) dim = true;
    else if (code == 7) reverse = true;
    else if (code == 22) bold = dim = false;
    else if (code == 27) reverse = false;
    else if (code >= 30 && code <= 37) fg = consoleColour(code - 30);
    else if (code == 39) fg = 7;
    else if (code >= 40 && code <= 47) bg = consoleColour(code - 40);
    else if (code == 49) bg = 0;
    else if (code >= 90 && code <= 97) fg = static_cast<std::uint16_t>(consoleColour(code - 90) | 8);
    else if (code >= 100 && code <= 107) bg = static_cast<std::uint16_t>(consoleColour(code - 100) | 8);
  }
};

}  // namespace

std::vector<Cell> rowCells(const std::string& row, int width) {
  std::vector<Cell> cells(static_cast<std::size_t>(width > 0 ? width : 0));
  Pen pen;
  std::size_t i = 0, column = 0;
  // The last character drawn in one cell and the marks after it.
  std::u32string cluster;
  std::size_t base = 0;
  while (i < row.size()) {
    if (row[i] == '\x1b' && i + 1 < row.size() && row[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < row.size() && !(row[end] >= 0x40 && row[end] <= 0x7E)) ++end;
      if (end >= row.size()) break;
      if (row[end] == 'm') {
        std::string params = row.substr(i + 2, end - i - 2);
        if (params.empty()) pen.apply(0);
        std::istringstream in(params);
        std::string part;
        while (std::getline(in, part, ';')) pen.apply(part.empty() ? 0 : std::stoi(part));
      }
      i = end + 1;
      continue;
    }
    const Utf8Char ch = decodeUtf8(std::string_view(row).substr(i));
    i += ch.length;
    const char32_t cp = ch.code;
    if (cp < 0x20) continue;
    const int w = text::columns(cp);
    if (w == 0) {
      // A cell holds one UTF-16 unit: a mark goes into the character before
      // it where a composed form exists, else it is left out.
      if (cluster.empty()) continue;
      cluster.push_back(cp);
      const char32_t composed = text::composedBase(cluster);
      if (composed <= 0xFFFF && text::columns(composed) == 1 && base < cells.size())
        cells[base].ch = static_cast<char16_t>(composed);
      continue;
    }
    cluster.assign(1, cp);
    base = column;
    const std::uint16_t attributes = pen.attributes();
    if (cp > 0xFFFF) {
      // Outside the console's reach: a replacement in each column the view counted.
      for (std::size_t k = column; k < column + static_cast<std::size_t>(w) && k < cells.size(); ++k)
        cells[k] = Cell{u'\uFFFD', attributes};
      cluster.clear();
    } else if (w == 2) {
      // The console draws a wide character over a leading and a trailing cell;
      // one that the row's end would cut in half is left blank.
      if (column + 1 < cells.size()) {
        cells[column] = Cell{static_cast<char16_t>(cp), static_cast<std::uint16_t>(attributes | kLeadingCell)};
        cells[column + 1] = Cell{static_cast<char16_t>(cp), static_cast<std::uint16_t>(attributes | kTrailingCell)};
      } else if (column < cells.size()) {
        cells[column] = Cell{u' ', attributes};
      }
      cluster.clear();
    } else if (column < cells.size()) {
      cells[column] = Cell{static_cast<char16_t>(cp), attributes};
    }
    column += static_cast<std::size_t>(w);
  }
  for (std::size_t c = column; c < cells.size(); ++c) cells[c] = Cell{};
  return cells;
}

namespace {

// The virtual-key codes of the keys that send a sequence.
const char* sequenceOf(std::uint16_t vk) {
  switch (vk) {
    case 0x26: return "\x1b[A";   // up
    case 0x28: return "\x1b[B";   // down
    case 0x27: return "\x1b[C";   // right
    case 0x25: return "\x1b[D";   // left
    case 0x24: return "\x1b[H";   // home
    case 0x23: return "\x1b[F";   // end
    case 0x2D: return "\x1b[2~";  // insert
    case 0x2E: return "\x1b[3~";  // delete
    case 0x21: return "\x1b[5~";  // page up
    case 0x22: return "\x1b[6~";  // page down
    case 0x70: return "\x1bOP";
    case 0x71: return "\x1bOQ";
    case 0x72: return "\x1bOR";
    case 0x73: return "\x1bOS";
    case 0x74: return "\x1b[15~";
    case 0x75: return "\x1b[17~";
    case 0x76: return "\x1b[18~";
    case 0x77: return "\x1b[19~";
    case 0x78: return "\x1b[20~";
    case 0x79: return "\x1b[21~";
    case 0x7A: return "\x1b[23~";
    case 0x7B: return "\x1b[24~";
    default: return nullptr;
  }
}

}  // namespace

void keyBytes(std::uint16_t virtualKey, char16_t character, bool control, std::string& out) {
  if (const char* seq = sequenceOf(virtualKey)) {
    out += seq;
    return;
  }
  // The console gives Backspace as 8; a VT terminal sends DEL.
  if (virtualKey == 0x08) {
    out += '\x7f';
    return;
  }
  if (character == 0 && control && virtualKey >= 'A' && virtualKey <= 'Z') {
    out += static_cast<char>(virtualKey - 'A' + 1);
    return;
  }
  if (character == 0 || (character >= 0xD800 && character <= 0xDFFF)) return;
  appendUtf8(character, out);
}

}  // namespace kw::term
