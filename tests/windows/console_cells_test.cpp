#include "system/windows/console_cells.h"

#include <gtest/gtest.h>

#include "host/keys.h"
#include "host/view.h"
#include "outside/variant.h"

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

// Each character takes the columns the view counts for it: a wide one a
// leading and a trailing cell, a mark none (composed into the character
// before it where Unicode has the composed form), a character beyond the
// console's UTF-16 unit a replacement in each of its columns.
TEST(ConsoleCells, CharactersTakeTheColumnsTheViewCounts) {
  constexpr std::uint16_t lead = 0x07 | kLeadingCell, trail = 0x07 | kTrailingCell;
  struct Case {
    const char* what;
    const char* row;
    std::vector<Cell> cells;
  } cases[] = {
      {"CJK", "\xE4\xB8\xAD\xE6\x96\x87|", {{u'\u4E2D', lead}, {u'\u4E2D', trail}, {u'\u6587', lead}, {u'\u6587', trail}, {u'|'}}},
      {"e and a combining acute", "e\xCC\x81|", {{u'\u00E9'}, {u'|'}, {}, {}, {}}},
      {"a mark without a composed form is left out", "q\xCC\x81|", {{u'q'}, {u'|'}, {}, {}, {}}},
      {"what composes does, the rest is left out", "a\xCC\x88\xCC\x81|", {{u'\u00E4'}, {u'|'}, {}, {}, {}}},
      {"a mark at the start of the row", "\xCC\x81x|", {{u'x'}, {u'|'}, {}, {}, {}}},
      {"sharp s", "\xC3\x9F|", {{u'\u00DF'}, {u'|'}, {}, {}, {}}},
      {"an emoji", "\xF0\x9F\x98\x80|", {{u'\uFFFD'}, {u'\uFFFD'}, {u'|'}, {}, {}}},
      {"a narrow character beyond the BMP", "\xF0\x90\x90\x80|", {{u'\uFFFD'}, {u'|'}, {}, {}, {}}},
      {"a wide character the row's end would halve", "abcd\xE4\xB8\xAD", {{u'a'}, {u'b'}, {u'c'}, {u'd'}, {u' '}}},
      {"a broken sequence is one replacement", "a\xE4\xB8z", {{u'a'}, {u'\uFFFD'}, {u'z'}, {}, {}}},
  };
  for (const Case& c : cases) EXPECT_EQ(rowCells(c.row, 5), c.cells) << c.what;
}

// A PLC text of wide, combined, narrow and astral characters: the right
// panel's frame stands in the view's last column in the cells as well.
TEST(ConsoleCells, TheFrameKeepsItsColumnWithWideAndCombinedText) {
  view::SurfaceView s;
  s.exists = true;
  s.title = u"M1_OCR_1 - OCR-Station";
  view::WorldView w;
  w.texts[0] = Variant::str(u"\u4E2D\u6587 e\u0301 \u00DF \U0001F600 Ende");
  const std::string text = view::render(s, w, view::Style{false, 120});
  ASSERT_NE(text.find("\xE4\xB8\xAD"), std::string::npos);
  int checked = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    const std::string row = text.substr(at, nl - at);
    at = nl + 1;
    if (row.empty() || (row.back() != '|' && row.back() != '+')) continue;
    const int columns = view::widestRow(row + "\n");
    EXPECT_EQ(columns, view::viewWidth(120)) << row;
    auto cells = rowCells(row, 130);
    EXPECT_EQ(cells[static_cast<std::size_t>(columns - 1)].ch, static_cast<char16_t>(row.back())) << row;
    EXPECT_EQ(cells[static_cast<std::size_t>(columns)], Cell{}) << row;
    ++checked;
  }
  EXPECT_GT(checked, 10);
  EXPECT_NE(text.find("\xE4\xB8\xAD\xE6\x96\x87 e\xCC\x81 \xC3\x9F \xF0\x9F\x98\x80 Ende"), std::string::npos);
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
