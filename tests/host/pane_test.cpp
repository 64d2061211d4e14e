/*
 * Checks what the live view draws from: a log file's tail, a ring of traced calls, and the rows
 * that paneRows lays out from titled sections. LogTail and TraceRing hand out their newest lines
 * oldest first, the order in which a PaneSection takes its lines. paneRows turns the sections into
 * rows bounded by a width and a height, and view::widestRow serves as the independent measure of
 * that width.
 */
#include "host/pane.h"

#include <gtest/gtest.h>

#include <fstream>

#include "host/view.h"
#include "tests/common/temp_folder.h"

namespace kw::live {
namespace {

TEST(LogTail, ReadsTheNewestLinesFromTheEndOfALongLogAndFollowsItsGrowth) {
  testing::TempFolder folder;
  std::string path = folder.path() + "/OCR-M1_1.log";
  {
    // The enclosing block closes the stream, so the whole file is written before the tail reads
    // it. Binary mode keeps the CR LF as typed.
    std::ofstream log(path, std::ios::binary);
    for (int i = 0; i < 5000; ++i) log << "T; 01.01.2024; 08:00:00; line " << i << "\r\n";  // far more than the tail
  }
  LogTail tail;
  tail.follow(path);
  EXPECT_EQ(tail.newest(2), (std::vector<std::string>{"T; 01.01.2024; 08:00:00; line 4998",
                                                      "T; 01.01.2024; 08:00:00; line 4999"}));
  // No part of a line from where the tail was cut.
  for (const auto& line : tail.newest(10000)) EXPECT_EQ(line.rfind("T; 01.01.2024; 08:00:00; line ", 0), 0u) << line;
  // The temporary stream closes at the end of this statement. There is no second follow, so newest
  // itself must notice the growth.
  std::ofstream(path, std::ios::binary | std::ios::app) << "E; 01.01.2024; 08:00:01; new\r\n";
  EXPECT_EQ(tail.newest(1), std::vector<std::string>{"E; 01.01.2024; 08:00:01; new"});
  // Following another path must drop the lines held from the first file.
  tail.follow(folder.path() + "/missing.log");
  EXPECT_TRUE(tail.newest(5).empty());
}

TEST(TraceRing, KeepsTheNewestLinesOnly) {
  TraceRing ring;
  // Adds 50 lines more than the ring holds, so "call 0" to "call 49" fall out and "call 50"
  // becomes the oldest.
  for (std::size_t i = 0; i < TraceRing::kLines + 50; ++i) ring.add("call " + std::to_string(i));
  std::vector<std::string> all = ring.newest(100000);
  ASSERT_EQ(all.size(), TraceRing::kLines);
  EXPECT_EQ(all.front(), "call 50");
  EXPECT_EQ(ring.newest(1), std::vector<std::string>{"call " + std::to_string(TraceRing::kLines + 49)});
}

TEST(PaneRows, FillTheirHeightWithTheNewestLinesCutToTheWidth) {
  std::vector<std::string> log = {"old", "T; 01.01.2024; 08:00:00; " + std::string(200, 'x'), "newest"};
  std::vector<std::string> calls = {"ErrorStatus \"M1_OCR_1\" i2:12 -> i2:1"};
  // Thirteen rows have room for all three log lines, seven do not.
  for (int height : {7, 13}) {
    std::vector<std::string> rows = paneRows({{"log", log}, {"outside calls", calls}}, 40, height);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(height));
    std::string text;
    for (const auto& r : rows) {
      EXPECT_LE(view::widestRow(r + "\n"), 40) << r;
      text += r + "\n";
    }
    EXPECT_NE(text.find(" newest\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ErrorStatus"), std::string::npos) << text;
    // Seven rows leave two for the log: the oldest line is the one that gives way.
    EXPECT_EQ(text.find(" old\n") == std::string::npos, height == 7) << text;
  }
  // Scrolled back, the log shows its older lines; it cannot go past the oldest, and the one call stays.
  for (std::size_t back : {1u, 50u}) {
    // The log has three lines and shows two, so it can go back by one at most: 1 and 50 must give
    // the same rows and the same heading.
    std::vector<std::string> rows = paneRows({{"log", log}, {"outside calls", calls}}, 40, 7, back);
    std::string text;
    for (const auto& r : rows) text += r + "\n";
    EXPECT_NE(text.find(" old\n"), std::string::npos) << text;
    EXPECT_EQ(text.find(" newest\n"), std::string::npos) << text;
    EXPECT_NE(text.find("log, scrolled back 1 (PgDn: newer)"), std::string::npos) << text;
    EXPECT_NE(text.find("ErrorStatus"), std::string::npos) << text;
  }
}

// Lines are cut by the columns the view counts: wide characters take two,
// marks none, a broken byte one as U+FFFD.
TEST(PaneRows, CutWideAndCombinedTextToTheColumnsItTakes) {
  // Ten columns less the leading blank leave nine. Of five wide characters four fit, since the
  // fifth would need columns nine and ten. The ninth "e" keeps its combining mark, because the
  // mark takes no column.
  struct Case {
    std::string line, shown;
  } cases[] = {
      {std::string(20, '\xE4') + "\xB8\xAD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD", "\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87"},
      {"e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "xyz",
       "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81" "e\xCC\x81"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> rows = paneRows({{"log", {c.line}}}, 10, 3);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], " " + c.shown) << c.line;
    EXPECT_LE(view::widestRow(rows[1] + "\n"), 10) << rows[1];
  }
}

TEST(PaneRows, ShareTheirRowsAmongTheSectionsAndSayWhyOneIsEmpty) {
  std::vector<PaneSection> sections = {{"log", {}, "the folder /gone is missing"},
                                       {"outside calls", {"a", "b"}},
                                       {"error reports", {"r1", "r2", "r3", "r4"}}};
  // Nine rows give three to each section, a heading and two lines, so the headings stand at 0, 3
  // and 6. The empty log keeps its share.
  std::vector<std::string> rows = paneRows(sections, 60, 9);
  ASSERT_EQ(rows.size(), 9u);
  EXPECT_EQ(rows[0].rfind("-- log (the folder /gone is missing) --", 0), 0u) << rows[0];
  EXPECT_EQ(rows[3].rfind("-- outside calls, newest last", 0), 0u) << rows[3];
  EXPECT_EQ(rows[6].rfind("-- error reports, newest last", 0), 0u) << rows[6];
  // Two rows for the reports: the newest two.
  EXPECT_EQ(rows[7], " r3");
  EXPECT_EQ(rows[8], " r4");
  // Five rows are too few for three sections: the result is empty, not a cut layout.
  EXPECT_TRUE(paneRows(sections, 60, 5).empty());
}

}  // namespace
}  // namespace kw::live
