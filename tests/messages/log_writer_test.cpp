// The log writer: line format, level filter, the button's red, the size
// limit and its reduction, and that nothing of it ever fails its caller.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/sanitized.h"
#include "messages/log_writer.h"
#include "messages/message_world.h"

namespace kw {
namespace {

using testing::MessageWorld;
using FileOp = VirtualHost::FileOp;

const std::string kMarker = "T; 03.02.2021; 14:03:22; File size reduced\r\n";

TEST(SchreibeLog, WritesKindDateTimeAndTextPerLine) {
  MessageWorld w;
  SchreibeLog(u"Koppelwerk OCR", u"T", 0, w.daten);
  w.host.advance(61 * 1000);
  SchreibeLog(u"#4: Keine Verbindung", u"E", 0, w.daten);
  SchreibeLog(u"Fehler klein", u"e", 0, w.daten);
  SchreibeLog(u"OCR.Timer_Timer.SchrittStart", u"S", 0, w.daten);
  SchreibeLog(u"Verbunden", u"K", 1, w.daten);
  EXPECT_EQ(w.log(),
            "T; 03:02:2021; 14:03:22; Koppelwerk OCR\r\n"
            "E; 03:02:2021; 14:04:23; #4: Keine Verbindung\r\n"
            "e; 03:02:2021; 14:04:23; Fehler klein\r\n"
            "S; 03:02:2021; 14:04:23; OCR.Timer_Timer.SchrittStart\r\n"
            "K; 03:02:2021; 14:04:23; Verbunden\r\n");
  EXPECT_TRUE(w.errors.reports.empty());
}

TEST(SchreibeLog, UsesTheRegionalTimeSeparatorAndTheCodePage) {
  MessageWorld w;
  RegionalSettings rs = RegionalSettings::german();
  rs.timeSeparator = u'.';
  w.host.setRegional(rs);
  w.host.setNow(makeDate(2024, 12, 31, 7, 5, 9));
  SchreibeLog(u"Größe ändern", u"K", 0, w.daten);
  EXPECT_EQ(w.log(), "K; 31.12.2024; 07.05.09; Gr\xF6\xDF" "e \xE4ndern\r\n");
}

TEST(SchreibeLog, DropsALeadingTimeOfDay) {
  struct Case {
    const char16_t* text;
    const char* written;
  } cases[] = {
      {u"12:34:56 Start", "Start"},
      {u"ab:cd:efXYZ", "YZ"},  // only the two colons are looked at
      {u"1:2", "1:2"},
      {u"12:34", "12:34"},      // shorter than six characters
      {u"12:34:", ""},          // cut, nothing left
      {u"12:34:5678", "8"},
      {u"12 34:56 Start", "12 34:56 Start"},
      {u"12:34 56 Start", "12:34 56 Start"},
      {u"", ""},
  };
  for (const auto& c : cases) {
    MessageWorld w;
    SchreibeLog(c.text, u"K", 0, w.daten);
    EXPECT_EQ(w.log(), std::string("K; 03:02:2021; 14:03:22; ") + c.written + "\r\n") << utf8(c.text);
  }
}

TEST(SchreibeLog, LineLevelAboveTheLogLevelIsNotWritten) {
  MessageWorld w;
  w.daten.LogfileLevel = 0;
  SchreibeLog(u"start", u"T", 0, w.daten);
  SchreibeLog(u"comm", u"K", 1, w.daten);
  w.daten.LogfileLevel = 1;
  SchreibeLog(u"detail", u"K", 2, w.daten);
  SchreibeLog(u"comm", u"K", 1, w.daten);
  EXPECT_EQ(w.log(), "T; 03:02:2021; 14:03:22; start\r\nK; 03:02:2021; 14:03:22; comm\r\n");
}

TEST(SchreibeLog, ErrorKindTurnsTheButtonRedEvenWhenFiltered) {
  struct Case {
    const char16_t* kind;
    std::int16_t level;
    bool red;
    bool written;
  } cases[] = {
      {u"E", 0, true, true}, {u"e", 0, true, true}, {u"E", 3, true, false},
      {u"e", 3, true, false}, {u"K", 0, false, true}, {u"EE", 0, false, true},
  };
  for (const auto& c : cases) {
    MessageWorld w;
    w.daten.LogfileLevel = 2;
    ASSERT_EQ(w.surface.CommandLogFile.BackColor(), kLightGrey);
    SchreibeLog(u"x", c.kind, c.level, w.daten);
    EXPECT_EQ(w.surface.CommandLogFile.BackColor(), c.red ? 255 : kLightGrey) << utf8(c.kind) << c.level;
    EXPECT_EQ(w.logExists(), c.written) << utf8(c.kind) << c.level;
  }
}

TEST(SchreibeLog, WithoutButtonOrNameOrFileNothingFails) {
  MessageWorld w;
  w.daten.ObjCommandLogFile = nullptr;
  SchreibeLog(u"no button", u"E", 0, w.daten);
  EXPECT_EQ(w.log(), "E; 03:02:2021; 14:03:22; no button\r\n");

  MessageWorld before;  // before Init: no name yet
  before.daten.LogDatei.clear();
  SchreibeLog(u"lost", u"E", 0, before.daten);
  EXPECT_TRUE(std::filesystem::is_empty(before.folder.path()));
  EXPECT_EQ(before.surface.CommandLogFile.BackColor(), 255);

  MessageWorld locked;
  locked.host.failFile(FileOp::Append);
  SchreibeLog(u"lost", u"K", 0, locked.daten);
  EXPECT_FALSE(locked.logExists());

  MessageWorld missing;
  missing.daten.LogDatei = u16(missing.folder.path()) + u"\\no\\such\\folder\\x.log";
  SchreibeLog(u"lost", u"K", 0, missing.daten);
  EXPECT_TRUE(std::filesystem::is_empty(missing.folder.path()));

  for (auto* world : {&w, &before, &locked, &missing}) EXPECT_TRUE(world->errors.reports.empty());
}

// A line of exactly n bytes, CR LF included, numbered so that it can be found.
std::string lineOf(int number, std::size_t n) {
  std::string s = "K; 03:02:2021; 14:00:00; line " + std::to_string(number) + " ";
  s.resize(n - 2, '.');
  return s + "\r\n";
}

TEST(SchreibeLog, TheFirstLineOverTheLimitReducesTheFile) {
  MessageWorld w;
  std::string original;
  for (int i = 0; i < 1023; ++i) original += lineOf(i, 100);
  w.setLog(original);

  // 25 bytes of kind, date and time, 73 of text, CR LF: exactly at the limit.
  const std::u16string text73(73, u'x');
  SchreibeLog(text73, u"K", 0, w.daten);
  const std::string atLimit = "K; 03:02:2021; 14:03:22; " + std::string(73, 'x') + "\r\n";
  ASSERT_EQ(w.log().size(), 102400u);
  EXPECT_EQ(w.log(), original + atLimit);

  SchreibeLog(u"over", u"K", 0, w.daten);
  const std::string over = "K; 03:02:2021; 14:03:22; over\r\n";
  // Byte 10240 lies in line 102 (bytes 10201 to 10300): that line goes, line 103 comes first.
  const std::string reduced = w.log();
  ASSERT_EQ(reduced.compare(0, kMarker.size(), kMarker), 0);
  EXPECT_EQ(reduced.substr(kMarker.size(), 100), lineOf(103, 100));
  EXPECT_EQ(reduced, kMarker + original.substr(10300) + atLimit + over);
  EXPECT_FALSE(os::exists(w.tmpPath()));
  EXPECT_TRUE(w.errors.reports.empty());
}

// n lines of 16 bytes each, CR LF included.
std::string lines16(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    char line[17];
    std::snprintf(line, sizeof line, "L%04d.........\r\n", i % 10000);
    s += line;
  }
  return s;
}

// A kill between the reduction's copy and its rename leaves the copy behind.
TEST(SchreibeLog, TheCopyOfAKilledReductionGoesWithTheNextLineAndOnlyThisLogsCopy) {
  MessageWorld w;
  w.setLog("K; 03:02:2021; 14:03:20; before\r\n");
  ASSERT_TRUE(os::write(w.tmpPath(), "half a reduced log"));
  const std::string other = w.folder.path() + "/OCR-M2_1.log.tmp";
  ASSERT_TRUE(os::write(other, "another control's copy"));
  SchreibeLog(u"next", u"K", 0, w.daten);
  EXPECT_FALSE(os::exists(w.tmpPath()));
  EXPECT_TRUE(os::exists(other));
  EXPECT_EQ(w.log(), "K; 03:02:2021; 14:03:20; before\r\nK; 03:02:2021; 14:03:22; next\r\n");
}

TEST(KuerzeLogDatei, CutPositionAndWhatIsKept) {
  const std::string a100(100, 'a');
  struct Case {
    std::int32_t size;
    std::string log;
    std::string kept;
    const char* why;
  } cases[] = {
      {1, a100 + "a\r\nkeep\r\n", "keep\r\n", "the CR is byte 102 = P: it ends the cut"},
      {1, a100 + "\r\ndrop\r\nkeep\r\n", "keep\r\n", "the CR is byte 101 < P, its LF byte P: the cut runs on"},
      {1, a100.substr(1) + "\r\ndrop\r\nkeep\r\n", "keep\r\n", "byte P starts a line: the whole line goes"},
      {1, a100 + "a\r\n", "", "the cut ends at the end of the file"},
      {1, a100 + a100 + a100, "", "no line end after P: the marker line alone"},
      {1, a100 + "\r\n" + a100, "", "the only CR LF lies before P: the marker line alone"},
      {1, "short\r\nlog\r\n", "", "the file is shorter than P"},
      {1, a100 + "a\r\ntail", "tail\r\n", "a last line without CR LF gets one"},
      {1, a100 + "a\r\ntail\r", "tail\r\r\n", "a lone CR at the end is no CR LF"},
      {1, a100 + "a\rnext\r\n", "next\r\n", "a CR ends the cut with or without its LF"},
      {1, a100 + "a\r\nx\ny \xE4\xFF\r\n\r\nz\r\n", "x\ny \xE4\xFF\r\n\r\nz\r\n", "the rest is copied byte for byte"},
      {3, std::string(306, 'b') + "\r\nkeep\r\n", "keep\r\n", "P = 307.2 rounded: the CR at byte 307"},
      {3, std::string(305, 'b') + "\r\ndrop\r\nkeep\r\n", "keep\r\n", "the CR at byte 306 < P"},
      {3, std::string(307, 'b') + "\r\ndrop\r\nkeep\r\n", "drop\r\nkeep\r\n", "the CR at byte 308 ends the cut"},
      {100, std::string(10239, 'c') + "\r\nkeep\r\n", "keep\r\n", "P = 10240 for the default limit"},
      {100, std::string(10238, 'c') + "\r\ndrop\r\nkeep\r\n", "keep\r\n", "CR at byte 10239 < P"},
      // LF line ends, as other tools write them.
      {1, a100 + "a\nkeep\nnewest\n", "keep\nnewest\n", "no CR: the LF at byte 102 = P ends the cut"},
      {1, a100 + "\ndrop\nkeep\n", "keep\n", "no CR: the LF at byte 101 < P, the cut runs on to the next LF"},
      {1, a100 + "a\nlf\r\nkeep\r\n", "lf\r\nkeep\r\n", "the first line end counts, an LF before a CR"},
      {1, a100 + "a\r\nx\n", "x\n", "a last line that ends in its own LF keeps it"},
      {1, a100 + "\n" + a100, "", "no LF after P in an LF log: the marker line alone"},
      // Far over the limit, but within 1 MiB of it, the cut stays a tenth of the limit in.
      {1, lines16(129), lines16(129).substr(112), "2064 bytes, twice the limit: still P = 102"},
  };
  for (const auto& c : cases) {
    MessageWorld w;
    w.daten.LogfileSize = c.size;
    w.setLog(c.log);
    KuerzeLogDatei(w.daten, w.daten.LogDatei);
    EXPECT_EQ(w.log(), kMarker + c.kept) << c.why;
    EXPECT_FALSE(os::exists(w.tmpPath())) << c.why;
    EXPECT_TRUE(w.errors.reports.empty()) << c.why;
  }
}

// Up to the limit + 1 MiB the cut is a tenth of the limit in; beyond, it
// starts at length - 922 (nine tenths of 1024, rounded), so that a huge log
// is not read and rewritten once for every line that follows.
TEST(KuerzeLogDatei, OnlyALogMoreThanOneMebibyteOverItsLimitIsCutInOneStep) {
  struct Case {
    int lines;
    std::size_t keptFrom;
    const char* why;
  } cases[] = {
      {65600, 112, "1049600 bytes, the limit + 1 MiB: P = 102, the CR at byte 111 ends the cut"},
      {65601, 1048704, "1049616 bytes: P = 1048694, the CR at byte 1048703 ends the cut"},
  };
  for (const auto& c : cases) {
    MessageWorld w;
    w.daten.LogfileSize = 1;
    const std::string log = lines16(c.lines);
    w.setLog(log);
    KuerzeLogDatei(w.daten, w.daten.LogDatei);
    // Sizes and booleans only: a diff of a megabyte would drown the failure.
    const std::string after = w.log();
    EXPECT_EQ(after.size(), kMarker.size() + log.size() - c.keptFrom) << c.why;
    EXPECT_TRUE(after == kMarker + log.substr(c.keptFrom)) << c.why;
  }
}

using testing::kSanitized;

// The child's peak resident size comes from fork and wait4: POSIX only.
#ifndef _WIN32
// A log of 300 MB (a hole on disk, its lines at the end) with the default
// limit: the reduction reads only what it keeps, also while the replacement
// fails and every line starts it again. Run in a child, whose peak resident
// size the parent reads; reading the whole file took over 300 MB.
TEST(KuerzeLogDatei, AHugeLogIsReducedInMemoryBoundedByTheLimit) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's shadow memory makes the resident size meaningless";
  MessageWorld w;
  w.daten.LogfileLevel = 0;
  std::string lines;
  for (int i = 0; i < 2000; ++i) lines += lineOf(i, 80);
  {
    std::ofstream f(w.logPath(), std::ios::binary);
  }
  std::filesystem::resize_file(w.logPath(), 300u << 20);
  {
    std::ofstream f(w.logPath(), std::ios::binary | std::ios::app);
    f << lines;
  }
  const std::string expected = kMarker + lines.substr(lines.size() - 92160 + 80) + "T; 03:02:2021; 14:03:22; over\r\n";

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    w.host.failFile(FileOp::Replace, 12);
    for (int i = 0; i < 12; ++i) SchreibeLog(u"over", u"T", 0, w.daten);
    const bool keptWhileFailing = os::length(w.logPath()) > (300 << 20);
    if (!keptWhileFailing) _exit(2);
    ::truncate(w.logPath().c_str(), static_cast<off_t>((300u << 20) + lines.size()));
    SchreibeLog(u"over", u"T", 0, w.daten);
    _exit(w.log() == expected ? 0 : 3);
  }
  int status = 0;
  rusage usage{};
  ASSERT_EQ(wait4(child, &status, 0, &usage), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: the log was not kept while the replacement failed; 3: wrong content";
  EXPECT_LT(usage.ru_maxrss, 32 * 1024) << "kilobytes resident at most";
}
#endif

TEST(SchreibeLog, ALogWithLfLineEndsKeepsItsNewestLines) {
  MessageWorld w;
  std::string original;
  for (int i = 0; i < 1030; ++i) {
    std::string line = lineOf(i, 100);
    line.resize(98);
    original += line + "!\n";  // 100 bytes, LF only
  }
  w.setLog(original);
  SchreibeLog(u"over", u"K", 0, w.daten);
  // Byte 10240 lies in line 102 (bytes 10201 to 10300): line 103 comes first.
  EXPECT_EQ(w.log(), kMarker + original.substr(10300) + "K; 03:02:2021; 14:03:22; over\r\n");
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(SchreibeLog, ALogFarOverItsLimitIsReducedInOneLine) {
  struct Case {
    std::size_t bytes;      // of the old log, in lines of 100 bytes
    std::int32_t sizeBefore;  // the limit under which it grew
    const char* why;
  } cases[] = {
      {50u << 20, 100, "an old 50 MB log"},
      {10000 * 1024 - 100, 10000, "LogfileSize lowered from 10000 to 100"},
  };
  for (const auto& c : cases) {
    MessageWorld w;
    std::string original;
    original.reserve(c.bytes);
    for (int i = 0; original.size() + 100 <= c.bytes; ++i) original += lineOf(i, 100);
    std::ofstream(w.logPath(), std::ios::binary) << original;
    w.daten.LogfileSize = c.sizeBefore;
    SchreibeLog(u"under the old limit", u"K", 0, w.daten);
    w.daten.LogfileSize = 100;
    SchreibeLog(u"newest", u"K", 0, w.daten);

    // Sizes and booleans only: a diff of megabytes would drown the failure.
    const std::string log = w.log();
    EXPECT_LE(log.size(), 102400u) << c.why;
    EXPECT_TRUE(log.compare(0, kMarker.size(), kMarker) == 0) << c.why;
    // The newest lines are whole: the old log's tail, then the lines written.
    std::string newest = original.substr(original.size() - 90000);
    newest += "K; 03:02:2021; 14:03:22; under the old limit\r\nK; 03:02:2021; 14:03:22; newest\r\n";
    EXPECT_TRUE(endsWith(log, newest)) << c.why;
    EXPECT_TRUE(log.compare(kMarker.size(), 2, "K;") == 0) << c.why << ": the kept part begins with a whole line";

    // The next line is only appended.
    SchreibeLog(u"next", u"K", 0, w.daten);
    const std::string next = w.log();
    EXPECT_EQ(next.size(), log.size() + 31) << c.why;
    EXPECT_TRUE(endsWith(next, log.substr(log.size() - 1000) + "K; 03:02:2021; 14:03:22; next\r\n")) << c.why;
  }
}

// LogfileSize lowered from 100 to 2 under a 5 kB log: each line written cuts
// about a tenth of the new limit (P = 205), oldest lines first, so the log
// shrinks over several writes and keeps its older lines meanwhile.
TEST(SchreibeLog, ALogOverALoweredLimitShrinksByATenthOfItPerLine) {
  MessageWorld w;
  std::string original;
  for (int i = 0; i < 52; ++i) original += lineOf(i, 100);
  w.setLog(original);
  w.daten.LogfileSize = 2;
  const std::string line = "K; 03:02:2021; 14:03:22; over\r\n";
  std::string written;
  // The first cut falls into line 3 (bytes 201 to 300); each later one moves
  // two lines on, as the marker line before it is as long as it was.
  for (int n = 1; n <= 5; ++n) {
    SchreibeLog(u"over", u"K", 0, w.daten);
    written += line;
    EXPECT_EQ(w.log(), kMarker + original.substr(static_cast<std::size_t>(100 + 200 * n)) + written) << n;
  }
}

TEST(SchreibeLog, AFailedAppendStillReducesALogOverItsLimit) {
  MessageWorld w;
  w.daten.LogfileSize = 1;
  const std::string original = std::string(101, 'a') + "\r\n" + std::string(921, 'b') + "\r\n";
  w.setLog(original);
  w.host.failFile(FileOp::Append, 1);
  SchreibeLog(u"lost", u"K", 0, w.daten);
  EXPECT_EQ(w.log(), kMarker + std::string(921, 'b') + "\r\n");
  EXPECT_TRUE(w.errors.reports.empty());
}

TEST(KuerzeLogDatei, MarkerUsesTheRegionalDefaultForms) {
  MessageWorld w;
  w.host.setRegional(RegionalSettings::english());
  w.daten.LogfileSize = 1;
  w.setLog(std::string(101, 'a') + "\r\nkeep\r\n");
  KuerzeLogDatei(w.daten, w.daten.LogDatei);
  EXPECT_EQ(w.log(), "T; 02/03/2021; 2:03:22 PM; File size reduced\r\nkeep\r\n");
}

TEST(KuerzeLogDatei, FailureAnywhereLeavesTheLogAsItWasAndNoTemporaryFile) {
  for (FileOp op : {FileOp::Read, FileOp::Write, FileOp::Replace}) {
    MessageWorld w;
    w.daten.LogfileSize = 1;
    const std::string original = std::string(101, 'a') + "\r\nkeep\r\n" + std::string(1000, 'z') + "\r\n";
    w.setLog(original);
    w.host.failFile(op);
    KuerzeLogDatei(w.daten, w.daten.LogDatei);
    EXPECT_EQ(w.log(), original) << static_cast<int>(op);
    EXPECT_FALSE(os::exists(w.tmpPath())) << static_cast<int>(op);
    EXPECT_TRUE(w.errors.reports.empty());
  }
}

TEST(KuerzeLogDatei, TheLogIsNeverMissingWhileItIsReduced) {
  MessageWorld w;
  w.daten.LogfileSize = 1;
  w.setLog(std::string(101, 'a') + "\r\nkeep\r\n");
  int operations = 0;
  w.host.setFileObserver([&](FileOp, const std::string&) {
    ++operations;
    EXPECT_TRUE(w.logExists());
  });
  KuerzeLogDatei(w.daten, w.daten.LogDatei);
  w.host.setFileObserver(nullptr);
  EXPECT_GE(operations, 3);  // read, write, replace
  EXPECT_EQ(w.log(), kMarker + "keep\r\n");
}

TEST(SchreibeLog, AFailedReductionIsTriedAgainByTheNextLine) {
  MessageWorld w;
  w.daten.LogfileSize = 1;
  const std::string original = std::string(101, 'a') + "\r\n" + std::string(921, 'b') + "\r\n";
  w.setLog(original);
  w.host.failFile(FileOp::Replace, 1);
  SchreibeLog(u"first", u"K", 0, w.daten);
  const std::string first = "K; 03:02:2021; 14:03:22; first\r\n";
  EXPECT_EQ(w.log(), original + first);
  EXPECT_FALSE(os::exists(w.tmpPath()));

  SchreibeLog(u"second", u"K", 0, w.daten);
  EXPECT_EQ(w.log(), kMarker + std::string(921, 'b') + "\r\n" + first + "K; 03:02:2021; 14:03:22; second\r\n");
  EXPECT_TRUE(w.errors.reports.empty());
}

}  // namespace
}  // namespace kw
