#include "system/windows/console_cells.h"

#include <gtest/gtest.h>

#include "host/keys.h"
#include "host/view.h"

namespace kw::term {
namespace {

std::u16string chars(const std::vector<Cell>& cells) {
  std::u16string s;
  for (const auto& c : cells) s += c.ch;
  return s;
}

// Console colours: blue 1, green 2, red 4, bright 8; the background four bits higher.
TEST(ConsoleCells, ColourEscapesBecomeAttributesAndTakeNoCells) {
  struct Case {
    const char* row;
    std::uint16_t attributes;
  } cases[] = {
      {"x", 0x07},
      {"\x1b[1;32mx", 0x0A},
      {"\x1b[1;33mx", 0x0E},
      {"\x1b[1;31mx", 0x0C},
      {"\x1b[1;90mx", 0x08},
      {"\x1b[30;47mx", 0x70},
      {"\x1b[1;97;41mx", 0x4F},
      {"\x1b[2;37mx", 0x07},
      {"\x1b[7mx", 0x70},
      {"\x1b[1;31m\x1b[0mx", 0x07},
  };
  for (const auto& c : cases) {
    auto cells = rowCells(c.row, 3);
    EXPECT_EQ(cells[0].ch, u'x') << c.row;
    EXPECT_EQ(cells[0].attributes, c.attributes) << c.row;
    EXPECT_EQ(cells[1], Cell{}) << c.row;
  }
}

TEST(ConsoleCells, UmlautsAndSymbolsTakeOneCellAndTheRowIsCutOrFilled) {
  auto cells = rowCells("\xe2\x97\x8f Pr\xc3\xbc" "fung", 6);
  EXPECT_EQ(chars(cells), u"\u25cf Pr\u00fcf");
  EXPECT_EQ(chars(rowCells("ab", 4)), u"ab  ");
  // An escape cut at the end of the row draws nothing of itself.
  EXPECT_EQ(chars(rowCells("ab\x1b[1;3", 4)), u"ab  ");
  // A broken UTF-8 sequence is one replacement character.
  EXPECT_EQ(chars(rowCells("a\xc3z", 3)), u"a\ufffdz");
}

// The whole view, as the live view draws it: the cells are the characters
// of the view without colours, row for row. The live view keeps its note
// rows even when they are blank, the plain one does not: blank rows aside.
TEST(ConsoleCells, TheColouredViewHasTheCellsOfThePlainOne) {
  view::SurfaceView s;
  s.exists = true;
  s.title = u"M1_OCR_1 - OCR-Station";
  s.indicator = 32768;
  view::WorldView w;
  auto rows = [](const std::string& text) {
    std::vector<std::u16string> out;
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t nl = text.find('\n', at);
      if (nl == std::string::npos) nl = text.size();
      std::u16string row = chars(rowCells(text.substr(at, nl - at), 120));
      if (row.find_first_not_of(u' ') != std::u16string::npos) out.push_back(std::move(row));
      at = nl + 1;
    }
    return out;
  };
  std::string coloured = view::render(s, w, view::Style{true, 120});
  ASSERT_NE(coloured.find('\x1b'), std::string::npos);
  auto plain = rows(view::render(s, w, view::Style{false, 120}));
  EXPECT_EQ(rows(coloured), plain);
  EXPECT_GT(plain.size(), 5u);
}

// What the console's key events give the key decoder: the keys a VT terminal sends.
TEST(ConsoleKeys, KeyEventsDecodeAsTheTerminalsKeys) {
  struct Case {
    std::uint16_t vk;
    char16_t ch;
    bool control;
    keys::Kind kind;
    std::string bytes;
    int code;
  } cases[] = {
      {0x26, 0, false, keys::Kind::Sequence, "\x1b[A", 0},
      {0x21, 0, false, keys::Kind::Sequence, "\x1b[5~", 0},
      {0x70, 0, false, keys::Kind::Sequence, "\x1bOP", 0},
      {0x7B, 0, false, keys::Kind::Sequence, "\x1b[24~", 0},
      {0x24, 0, false, keys::Kind::Sequence, "\x1b[H", 0},
      {'Q', u'q', false, keys::Kind::Char, "q", 0},
      {0xDE, u'\u00e4', false, keys::Kind::Char, "\xc3\xa4", 0},
      {0x0D, u'\r', false, keys::Kind::Control, "", 13},
      {0x08, u'\b', false, keys::Kind::Control, "", 127},
      {'C', 3, true, keys::Kind::Control, "", 3},
      {'U', 0, true, keys::Kind::Control, "", 21},
  };
  for (const auto& c : cases) {
    std::string bytes;
    keyBytes(c.vk, c.ch, c.control, bytes);
    keys::Decoder d;
    auto ks = d.feed(bytes);
    ASSERT_EQ(ks.size(), 1u) << c.vk;
    EXPECT_EQ(ks[0].kind, c.kind) << c.vk;
    if (c.kind == keys::Kind::Control) EXPECT_EQ(ks[0].code, c.code) << c.vk;
    else EXPECT_EQ(ks[0].text, c.bytes) << c.vk;
  }
  // Shift, Ctrl alone: nothing.
  std::string none;
  keyBytes(0x10, 0, false, none);
  keyBytes(0x11, 0, true, none);
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace kw::term
