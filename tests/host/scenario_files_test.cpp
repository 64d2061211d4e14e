/*
 * Checks the helpers that read and edit INI text and split log text for scenarios. The INI
 * functions work on whole strings: iniSet and iniRemove return the changed text, and iniGet
 * returns a value or nothing.
 */
#include "host/scenario_files.h"

#include <gtest/gtest.h>

namespace kw::scenario {
namespace {

TEST(ScenarioIni, SetAddsOrReplacesTheKeyInItsSectionOnly) {
  struct Row {
    const char16_t* before;
    const char16_t* after;
  };
  // Section and key match whatever their case or blanks. A replaced line is written anew, while
  // the section heading keeps its spelling. A new key goes before the blank line that ends its
  // section, a missing section goes to the end, and line ends become CR LF.
  const Row rows[] = {
      {u"", u"[General]\r\nLogfileSize=50\r\n"},
      {u"[General]\r\nLogfileLevel=1\r\n", u"[General]\r\nLogfileLevel=1\r\nLogfileSize=50\r\n"},
      {u"[general]\n logfilesize = 7 \n", u"[general]\r\nLogfileSize=50\r\n"},
      {u"[Other]\r\nLogfileSize=1\r\n", u"[Other]\r\nLogfileSize=1\r\n[General]\r\nLogfileSize=50\r\n"},
      {u"[General]\r\nA=1\r\n\r\n[Other]\r\nB=2", u"[General]\r\nA=1\r\nLogfileSize=50\r\n\r\n[Other]\r\nB=2\r\n"},
  };
  for (const auto& row : rows) EXPECT_EQ(iniSet(row.before, u"General", u"LogfileSize", u"50"), row.after) << utf8(row.before);
}

TEST(ScenarioIni, GetReadsAsTheProfileFunctionsDo) {
  String text = u"[Other]\r\nKey=other\r\n[ General ]\r\n key = \" quoted \" \r\nEmpty=\r\n";
  // The blanks around the quotes go, those inside stay.
  EXPECT_EQ(iniGet(text, u"General", u"KEY"), String(u" quoted "));
  EXPECT_EQ(iniGet(text, u"General", u"Empty"), String(u""));
  // A missing key differs from an empty one, which gives an empty string.
  EXPECT_FALSE(iniGet(text, u"General", u"Missing").has_value());
  EXPECT_EQ(iniGet(text, u"Other", u"Key"), String(u"other"));
}

TEST(ScenarioIni, RemoveTakesTheKeyOutOfItsSection) {
  String text = u"[General]\r\nA=1\r\nB=2\r\n[Other]\r\nA=3\r\n";
  EXPECT_EQ(iniRemove(text, u"General", u"a"), u"[General]\r\nB=2\r\n[Other]\r\nA=3\r\n");
  // Removing an absent key leaves the text as it was.
  EXPECT_EQ(iniRemove(text, u"General", u"C"), text);
}

TEST(ScenarioLog, LinesSplitIntoKindAndTextWithDateAndTimeChecked) {
  String log =
      u"T; 01:01:2024; 08:00:00; \r\n"
      u"E; 01:01:2024; 08:00:03; #4: a; b\r\n"
      u"T; 01.01.2024; 08:00:04; File size reduced\r\n"
      u"K; 1:1:2024; 08:00:05; short date\r\n"
      u"S; 01:01:2024; 08:00:06; unterminated";
  // Dates pass with colons or dots, but need two digits for day and month. A malformed line is
  // still returned, marked as such. Semicolons after the third belong to the text, and the last
  // line needs no line end.
  auto lines = parseLog(log);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_TRUE(lines[0].wellFormed);
  EXPECT_EQ(lines[0].kind, u"T");
  EXPECT_EQ(lines[0].text, u"");
  EXPECT_EQ(lines[1].text, u"#4: a; b");
  EXPECT_TRUE(lines[2].wellFormed);
  EXPECT_EQ(lines[2].text, u"File size reduced");
  EXPECT_FALSE(lines[3].wellFormed);
  EXPECT_EQ(lines[4].text, u"unterminated");
  EXPECT_TRUE(parseLog(u"").empty());
}

}  // namespace
}  // namespace kw::scenario
