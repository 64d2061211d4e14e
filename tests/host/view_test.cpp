/*
 * Renders fixed inputs to text and searches the result for the parts that must or must not be
 * there, and checks the helpers that measure and cut rows. Two builders give a connected surface
 * and a ready world; a test that needs something else changes its own copy before calling render.
 * The Style passed along holds the ANSI switch and the terminal's columns, and most tests use 120,
 * the width at which the two panels stand side by side. Row widths are measured either in UTF-16
 * units or in terminal columns, and the two agree only for narrow, uncombined characters.
 */
#include "host/view.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kw::view {
namespace {

// The tests look for these captions, colours and the step number literally in the rendered text,
// so a change here has to be followed in their lists of expected parts.
SurfaceView connectedSurface() {
  SurfaceView s;
  s.exists = true;
  s.title = u"M1_OCR_1 - OCR-Station";
  // 32768 is 0x008000: only the middle byte is set, and that is green. The plain view names it
  // "indicator green".
  s.indicator = 32768;
  s.kommCaption = u"Kommunikation";
  s.kommText = u"Verbunden";
  s.fehlerCaption = u"Fehler";
  s.fehlerText = u"08:00:02 #50: Station nicht bereit, bitte die Station pr\u00FCfen und danach zur\u00FCcksetzen";
  s.resetCaption = u"Reset";
  s.resetEnabled = true;
  s.levelCaption = u"2";
  s.logCaption = u"Log file";
  // 255 sets the lowest byte, which is red in this colour order; hence "log file button red" in
  // the plain view.
  s.logColour = 255;
  s.timerRunning = true;
  s.zustand = 1;
  s.schritt = 30;
  return s;
}

// The state and the first text double as the memory values that must vanish once a PLC is linked.
// The second text is left unset here, for tests that put their own characters into it.
WorldView readyWorld() {
  WorldView w;
  w.stateName = u"Ch-1.M1_T_OCR<.mM1_ocr_zustand1>";
  w.state = Variant::i2(3);
  w.sendFlag = Variant::i2(0);
  w.texts[0] = Variant::str(u"KW 4711");
  w.station = u"M1_OCR_1";
  w.stationStatus = 1;
  w.templateName = u"M1_OCR_1\\OcrCodeTemplate";
  // The CR LF pairs split the first element into three lines, which the view shows as rows of
  // their own: the tests look for "| a" and "| c".
  w.templateValue = Variant::array({Variant::str(u"a\r\nb\r\nc"), Variant::str(u"")});
  return w;
}

// getline takes the last newline as the end of a row and not as the start of an empty one, so
// "a\nb\n" gives two rows.
std::vector<std::string> rows(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Counts UTF-16 units, which equal terminal columns only for plain text without wide, combining or
// surrogate characters. Escapes would be counted too, so it suits the plain style; widestRow is
// the measure for the rest.
int columnsOf(const std::string& utf8Row) { return static_cast<int>(u16(utf8Row).size()); }

TEST(View, PlainViewShowsSurfaceAndWorldSideBySide) {
  std::string text = render(connectedSurface(), readyWorld(), Style{false, 120});
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  for (const char* part : {"M1_OCR_1 - OCR-Station", "Kommunikation", "Verbunden", "#50: Station nicht",
                           "[ Reset ]", "[ Log file ]", "[ 2 ]", "indicator green", "log file button red",
                           "step 30", "i2:3", "KW 4711", "status 1 (ready)", "| a", "| c"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  // The long error text wraps inside its panel: every row keeps the same width.
  auto r = rows(text);
  // An assertion and not an expectation, because the first two rows are indexed below.
  ASSERT_GT(r.size(), 5u);
  for (const auto& row : r) EXPECT_LE(columnsOf(row), 120) << row;
  // The literal is split because \x takes every hex digit that follows, and c is one. Finding the
  // word whole also shows that the wrap did not break inside it.
  EXPECT_NE(text.find("zur\xC3\xBC" "cksetzen"), std::string::npos) << text;
  EXPECT_EQ(columnsOf(r[0]), columnsOf(r[1]));
}

// At 80 columns two panels of 60 do not fit side by side, so they go below each other and the row
// count grows.
TEST(View, NarrowTerminalStacksThePanels) {
  std::string wide = render(connectedSurface(), readyWorld(), Style{false, 120});
  std::string narrow = render(connectedSurface(), readyWorld(), Style{false, 80});
  auto r = rows(narrow);
  for (const auto& row : r) EXPECT_LE(columnsOf(row), 80) << row;
  EXPECT_GT(r.size(), rows(wide).size());
}

TEST(View, ColoursComeOnlyWithEscapes) {
  std::string text = render(connectedSurface(), readyWorld(), Style{true, 120});
  // 1;32 is bold green, and the three bytes after it are the UTF-8 form of the round indicator
  // sign. In the next check 1;97;41 is bold bright white on red.
  EXPECT_NE(text.find("\x1b[1;32m\xE2\x97\x8F"), std::string::npos);  // the green indicator
  EXPECT_NE(text.find("\x1b[1;97;41m[ Log file ]"), std::string::npos);
}

// ESC [2J would clear the screen if it got through. The escape byte becomes a question mark, while
// CR and LF are spelled out as a backslash and a letter, so the text stays on its row.
TEST(View, ControlCharactersOfTextsCannotMoveTheCursor) {
  WorldView w = readyWorld();
  w.texts[1] = Variant::str(u"x\x1b[2Jy\r\n");
  std::string text = render(connectedSurface(), w, Style{false, 120});
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_NE(text.find("x?[2Jy\\r\\n"), std::string::npos);
}

TEST(View, ALinkedPlcShowsTheLinkInsteadOfTheMemoryValues) {
  WorldView w = readyWorld();
  // What a PLC holds reaches the terminal too: its control characters are shown, not obeyed.
  w.plcLink = {"PLC modbus://10.0.0.5:502 unit 1", "connected, last request 0.4 ms",
               "Ch-1.M1_T_OCR<.mM1_ocr_text1_11> = \"x\x1b[2Jy\""};
  // With ANSI on, the view holds escapes of its own, so the check is for the text's own
  // clear-screen sequence and not for any escape byte. Station status and template are still
  // expected, as the link replaces just the memory values.
  for (bool ansi : {false, true}) {
    std::string text = render(connectedSurface(), w, Style{ansi, 120});
    for (const char* part : {"PLC modbus://10.0.0.5:502 unit 1", "connected, last request 0.4 ms",
                             "ocr_text1_11> = \"x?[2Jy\"", "status 1 (ready)", "| a"})
      EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    for (const char* memory : {"i2:3", "KW 4711", "send flag", "\x1b[2J"})
      EXPECT_EQ(text.find(memory), std::string::npos) << memory << "\n" << text;
  }
}

TEST(View, WideAndControlCharactersKeepThePanelBorder) {
  WorldView w = readyWorld();
  // Wide (CJK, an emoji as a surrogate pair), combining, C0 and C1 control characters.
  w.texts[1] = Variant::str(u"\u6F22\u5B57 \U0001F600 e\u0301 \x07\u0085 " + String(60, u'\u4E00'));
  std::string text = render(connectedSurface(), w, Style{false, 120});
  auto r = rows(text);
  for (const auto& row : r) {
    // 62 is an offset in bytes, not columns. Rows without a bar from there on are passed over; in
    // the others the right border must end at column 120 exactly.
    if (row.size() > 62 && row.find('|', 62) != std::string::npos) {
      EXPECT_EQ(widestRow(row + "\n"), 120) << row;
    }
  }
  EXPECT_NE(text.find("\xE6\xBC\xA2"), std::string::npos) << text;
  // The ideograph takes two columns, the e one and the combining accent none: 3. Cut to 3 columns,
  // a second ideograph would need column 4, so it is dropped whole.
  EXPECT_EQ(widestRow("\xE6\xBC\xA2" "e\xCC\x81\n"), 3);
  EXPECT_EQ(fitRows("\xE6\xBC\xA2\xE5\xAD\x97\n", 3), "\xE6\xBC\xA2\x1b[0m\n");
}

// The columns a terminal gives each character, as Unicode 15's East Asian
// width and general category have them.
TEST(View, CountsColumnsByUnicodesTables) {
  struct Case {
    const char* what;
    const char* utf8;
    int columns;
  } cases[] = {
      {"ASCII and Latin letters", "e\xC3\x9F\xC3\xA4", 3},
      {"CJK ideographs", "\xE4\xB8\xAD\xE6\x96\x87", 4},
      {"fullwidth letter, ideographic space", "\xEF\xBC\xA1\xE3\x80\x80", 4},
      {"Hangul syllable, extended jamo", "\xEA\xB0\x80\xEA\xA5\xA0", 4},
      {"emoji of the pictographs blocks", "\xF0\x9F\x98\x80\xF0\x9F\xA9\xB0", 4},
      {"emoji in the BMP that is wide", "\xE2\x98\x94", 2},
      {"a narrow symbol", "\xE2\x97\x8F", 1},
      {"combining marks of Latin, Cyrillic, Hebrew", "e\xCC\x81\xD2\x83\xD6\x91", 1},
      {"zero-width space, joiner, word joiner", "a\xE2\x80\x8B\xE2\x80\x8D\xE2\x81\xA0", 1},
      {"a variation selector", "\xE2\x98\x94\xEF\xB8\x8F", 2},
      {"a broken sequence is one replacement", "a\xE4\xB8" "b", 3},
  };
  // The sums are per character: two ideographs give 2 + 2 = 4, and in the broken sequence a, one
  // replacement and b give 3.
  for (const Case& c : cases) EXPECT_EQ(widestRow(std::string(c.utf8) + "\n"), c.columns) << c.what;
  // Rows are cut by the same measure: a wide character does not fit into one column.
  EXPECT_EQ(fitRows("a\xE2\x98\x94" "b\n", 2), "a\x1b[0m\n");
}

TEST(View, WarningsAndReportsTakeAtMostThreeRowsUnlessTheViewIsComplete) {
  WorldView w = readyWorld();
  w.warnings = {"Ch-1.M1_T_OCR<.mM1_ocr_send1> = i2:1 is neither true nor false: the control ignores it; no read "
                "request is served while it stands " + std::string(120, 'x'),
                "second", "third"};
  w.reportCount = 7;
  // The count of 7 is that of the reports, not of the lines: one type mismatch and one line that
  // stands for 6.
  w.reportLines = {"13 at OCR.Init: Type mismatch", "0x80004005 at OCR.Timer_Timer: " + std::string(200, 'y') + " (6 times)"};
  for (int columns : {120, 80}) {
    std::string text = render(connectedSurface(), w, Style{false, columns});
    auto r = rows(text);
    // The report row is always there; the warning takes two more at most.
    ASSERT_EQ(r.size(), rows(render(connectedSurface(), readyWorld(), Style{false, columns})).size() + kNoteRows - 1)
        << text;
    // rfind with position 0 tests for a prefix. The warning starts on the third row from the end
    // and runs into the next, and the last row is the report's. That row exists without reports
    // too, hence the minus one in the count above.
    EXPECT_EQ(r[r.size() - 3].rfind(" warning 1 of 3: Ch-1.M1_T_OCR<.mM1_ocr_send1> = i2:1 is", 0), 0u) << text;
    EXPECT_EQ(r.back().rfind(" error reports: 7, newest 0x80004005 at OCR.Timer_Timer: yyy", 0), 0u) << text;
    for (const auto& row : r) EXPECT_LE(widestRow(row + "\n"), viewWidth(columns)) << row;
  }
  Style complete{false, 120};
  complete.complete = true;
  std::string all = render(connectedSurface(), w, complete);
  for (const char* part : {" warning: second\n", " warning: third\n", " error reports: 7, newest last:\n",
                           "   13 at OCR.Init: Type mismatch\n", "(6 times)\n"})
    EXPECT_NE(all.find(part), std::string::npos) << part << "\n" << all;
  EXPECT_NE(render(connectedSurface(), readyWorld(), Style{false, 120}).find(" error reports: none\n"), std::string::npos);
  // The live view keeps the rows whether or not a warning stands.
  EXPECT_EQ(rows(render(connectedSurface(), readyWorld(), Style{true, 120})).size(),
            rows(render(connectedSurface(), w, Style{true, 120})).size());
}

// Colours hold red in the lowest byte: 65535 is 0x00FFFF, red and green, so yellow. An unnamed one
// is printed in web order, so 0x0080FF becomes #FF8000.
TEST(View, ColourNames) {
  EXPECT_EQ(colourName(0), "black");
  EXPECT_EQ(colourName(65535), "yellow");
  EXPECT_EQ(colourName(192), "dark red");
  EXPECT_EQ(colourName(0xC0C0C0), "grey");
  EXPECT_EQ(colourName(0x0080FF), "#FF8000");
}

TEST(View, NoControlIsSaidSo) {
  std::string text = render(SurfaceView{}, readyWorld(), Style{false, 120});
  EXPECT_NE(text.find("no control"), std::string::npos);
}

TEST(View, RowsCutToTheTerminalKeepTheirEscapesAndWholeCharacters) {
  struct Row {
    std::string text;
    int columns;
    std::string fitted;
  };
  for (const Row& r : {Row{"abcdef\nxy\n", 4, "abcd\x1b[0m\nxy\n"},
                       Row{"\x1b[1;31mred\x1b[0m tail\n", 3, "\x1b[1;31mred\x1b[0m\x1b[0m\n"},
                       Row{"\xe2\x97\x8f \xc3\xbc\xc3\xa4\n", 3, "\xe2\x97\x8f \xc3\xbc\x1b[0m\n"},
                       Row{"fits\n", 4, "fits\n"}}) {
    // A cut row gets a reset at its end, so a colour cannot run on. In the red case the row's own
    // reset is kept and the added one follows, hence two. "fits" has exactly 4 columns, is not cut
    // and gets none.
    EXPECT_EQ(fitRows(r.text, r.columns), r.fitted) << r.text;
    EXPECT_LE(widestRow(fitRows(r.text, r.columns)), r.columns);
  }
  EXPECT_EQ(widestRow("\x1b[30;47m[ Reset ]\x1b[0m\nab\n"), 9);
  EXPECT_EQ(rowCount("a\nb\n"), 2);
  // The view has two widths: 120 for two panels, even on a wider terminal, and 60 for one panel as
  // soon as a single column is missing.
  EXPECT_EQ(viewWidth(200), 120);
  EXPECT_EQ(viewWidth(119), 60);
}

}  // namespace
}  // namespace kw::view
