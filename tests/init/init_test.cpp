// Init: the settings and their defaults, the names, the report settings, the
// start lines of the log, the height, the language and the first pass.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/control_world.h"

namespace kw::testing {
namespace {

// Splits at CR LF only. Two line ends in a row give an empty entry, while a text that ends with CR
// LF gives no extra one: "a\r\n\r\nb" becomes "a", "", "b", and "a\r\n" just "a".
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The step of 2 passes over both CR and LF. When no further line end is found, start still
  // points at the rest, which is kept below as a last line without its line end.
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    out.push_back(text.substr(start, end - start));
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

// Without arguments the world initialises the control with number 1 and name M1, as the log name
// OCR-M1_1.log at the end shows.
TEST(Init, WithoutIniFileTakesTheDefaultsAndShowsNoMessage) {
  ControlWorld w;
  OCR& c = w.init();
  EXPECT_EQ(c.Daten.LogfilePath, w.host.moduleFolder());
  EXPECT_EQ(c.Daten.LogfileSize, 100);
  EXPECT_EQ(c.Daten.LogfileLevel, 0);
  EXPECT_EQ(c.surface.CommandLevel.Caption(), u"0");
  EXPECT_EQ(c.Daten.TimerNewConnection, 300);
  EXPECT_EQ(c.Daten.TimerTestConnection, 10);
  EXPECT_EQ(c.Daten.TimerTimeOut, 12);
  EXPECT_EQ(c.TestModeActive, kFalse);
  EXPECT_FALSE(c.surface.CommandTest.visible());
  EXPECT_EQ(w.host.messageBoxes(), std::vector<String>{});
  EXPECT_TRUE(w.world.errors().reports().empty());
  // The log file lies beside the library.
  EXPECT_EQ(c.Daten.LogDatei, w.host.moduleFolder() + u"\\OCR-M1_1.log");
  EXPECT_TRUE(w.log().has_value());
}

// One ini text and the five settings expected after Init. Settings that the text leaves out must
// have their defaults, so each row also checks that reading one key does not disturb the others.
struct IniCase {
  const char* ini;
  std::int32_t size;
  std::int16_t level;
  std::int16_t newConnection;
  std::int16_t testConnection;
  std::int16_t timeOut;
};

class IniSettings : public ::testing::TestWithParam<IniCase> {};

TEST_P(IniSettings, ReadWithTheirDefaults) {
  const IniCase& ic = GetParam();
  ControlWorld w;
  w.ini(ic.ini);
  OCR& c = w.init();
  EXPECT_EQ(c.Daten.LogfileSize, ic.size);
  EXPECT_EQ(c.Daten.LogfileLevel, ic.level);
  // The button shows the level in force and not the text of the file: LogfileLevel=-3 ends as 0,
  // and the caption must read 0 as well.
  EXPECT_EQ(c.surface.CommandLevel.Caption(), decimal(ic.level));
  EXPECT_EQ(c.Daten.TimerNewConnection, ic.newConnection);
  EXPECT_EQ(c.Daten.TimerTestConnection, ic.testConnection);
  EXPECT_EQ(c.Daten.TimerTimeOut, ic.timeOut);
  EXPECT_EQ(w.host.messageBoxes(), std::vector<String>{});
}

// Zero is treated differently by key: a LogfileSize of 0 or below falls back to 100, whereas a
// timer of 0 is accepted and only a negative one returns to 300, 10 or 12. A level that is
// negative or no number becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniSettings,
    ::testing::Values(
        IniCase{"LogfileSize=0\r\n", 100, 0, 300, 10, 12}, IniCase{"LogfileSize=-5\r\n", 100, 0, 300, 10, 12},
        IniCase{"LogfileSize=50\r\n", 50, 0, 300, 10, 12}, IniCase{"LogfileSize=32767\r\n", 32767, 0, 300, 10, 12},
        IniCase{"LogfileLevel=5\r\n", 100, 5, 300, 10, 12}, IniCase{"LogfileLevel=-3\r\n", 100, 0, 300, 10, 12},
        IniCase{"LogfileLevel=abc\r\n", 100, 0, 300, 10, 12},
        IniCase{"TimerNewConnection=0\r\nTimerTestConnection=0\r\nTimerTimeOut=0\r\n", 100, 0, 0, 0, 0},
        IniCase{"TimerNewConnection=-1\r\nTimerTestConnection=-7\r\nTimerTimeOut=-2\r\n", 100, 0, 300, 10, 12},
        IniCase{"TimerNewConnection=5\r\nTimerTestConnection=6\r\nTimerTimeOut=7\r\n", 100, 0, 5, 6, 7}));

// The folder has to exist before Init runs. The control joins folder and file name with a
// backslash, yet the file is found on disk below the folder with a forward slash.
TEST(Init, LogfilePathFromTheIniFile) {
  ControlWorld w;
  std::string folder = w.folder.path() + "/logs";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  w.ini("LogfilePath=" + folder + "\r\n");
  OCR& c = w.init(7, u"Pack");
  EXPECT_EQ(c.Daten.LogfilePath, u16(folder));
  EXPECT_EQ(c.Daten.LogDatei, u16(folder) + u"\\OCR-Pack_7.log");
  EXPECT_TRUE(os::exists(folder + "/OCR-Pack_7.log"));
}

// What Init must build from one number and machine name. logName is the bare file name, since the
// folder differs with each world and is put in front of it in the test.
struct NameCase {
  std::int16_t nr;
  const char16_t* mb;
  const char16_t* station;
  const char16_t* zustand;
  const char16_t* logName;
  const char16_t* title;
};

class InitNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(InitNames, BuiltFromNumberAndName) {
  const NameCase& nc = GetParam();
  ControlWorld w;
  OCR& c = w.init(nc.nr, nc.mb);
  EXPECT_EQ(c.Daten.StationName, nc.station);
  EXPECT_EQ(c.Daten.ZustandVariable, nc.zustand);
  EXPECT_EQ(c.Daten.LogDatei, w.host.moduleFolder() + u"\\" + nc.logName);
  EXPECT_EQ(c.Daten.AnzahlVariablen, 1);
  EXPECT_EQ(c.ServerVariablen(1).Bezeichnung, u"Data");
  EXPECT_EQ(c.ServerVariablen(1).Dimension, 1);
  EXPECT_EQ(c.ServerVariablen(1).LeseName, String(nc.station) + u"\\OcrCodeTemplate");
  // Reading and notification use the same server variable, so both names have to change together.
  EXPECT_EQ(c.ServerVariablen(1).MeldeName, c.ServerVariablen(1).LeseName);
  EXPECT_TRUE(c.ServerVariablen(1).Wert.isEmpty());
  EXPECT_EQ(c.Nummer, nc.nr);
  EXPECT_EQ(c.AktuelleMaschine, nc.nr);
  EXPECT_EQ(c.MaschinenBezeichnung, nc.mb);
  EXPECT_EQ(c.Initialisiert, kTrue);
  // These three report settings come back in the text of a reported error, as in ###U:Koppelwerk -
  // OCR 1### ###B:true### ###F:33023###.
  EXPECT_EQ(w.module.reportTitle, nc.title);
  EXPECT_EQ(w.module.reportFlag, kTrue);
  EXPECT_EQ(w.module.reportNumber, 33023);
  EXPECT_EQ(c.surface.Ueberschrift.headerText(), String(nc.station) + u" - OCR-Station");
}

// A negative number keeps its sign in the names: -2 gives M1_OCR_-2 and OCR-M1_-2.log.
INSTANTIATE_TEST_SUITE_P(
    Cases, InitNames,
    ::testing::Values(NameCase{1, u"M1", u"M1_OCR_1", u"Ch-1.M1_T_OCR<.mM1_ocr_zustand1>", u"OCR-M1_1.log",
                               u"Koppelwerk - OCR 1"},
                      NameCase{7, u"Pack", u"Pack_OCR_7", u"Ch-1.Pack_T_OCR<.mPack_ocr_zustand7>",
                               u"OCR-Pack_7.log", u"Koppelwerk - OCR 7"},
                      NameCase{-2, u"M1", u"M1_OCR_-2", u"Ch-1.M1_T_OCR<.mM1_ocr_zustand-2>", u"OCR-M1_-2.log",
                               u"Koppelwerk - OCR -2"},
                      // The PLC and the server get the name as passed; the log stays in its folder.
                      NameCase{3, u"..\\x", u"..\\x_OCR_3", u"Ch-1...\\x_T_OCR<.m..\\x_ocr_zustand3>",
                               u"OCR-.._x_3.log", u"Koppelwerk - OCR 3"}));

TEST(Init, WritesTheStartLinesOfKindT) {
  ControlWorld w;
  w.init();
  std::vector<std::string> texts;
  for (const std::string& line : lines(w.log().value_or(""))) {
    // "T; dd:mm:yyyy; hh:mm:ss; text"
    ASSERT_GE(line.size(), 25u) << line;
    EXPECT_EQ(line.substr(0, 3), "T; ") << line;
    // The text starts at 25: 3 characters for the kind, 10 for the date, 2, 8 for the time and 2
    // more for the separators. The size check above keeps substr from throwing; a line of exactly
    // 25 characters gives an empty text.
    texts.push_back(line.substr(25));
  }
  // The whole list is compared, so order and number count too: eight lines, the first and last
  // with an empty text.
  EXPECT_EQ(texts, (std::vector<std::string>{"", "######################## START #########################", "M1_OCR_1",
                                             "Data", "1", "M1_OCR_1\\OcrCodeTemplate", "M1_OCR_1\\OcrCodeTemplate",
                                             ""}));
}

// A tie goes to the even neighbour: 1140.5 gives 1140, but 1141.5 gives 1142. Halves are exact in
// a float, so these rows are true ties; 1139.4 and 1139.6 simply go to the nearest number.
TEST(Init, HeightRoundedHalfToEven) {
  struct Row {
    float height;
    std::int32_t hoehe;
  };
  for (Row r : {Row{1140.0f, 1140}, Row{1140.5f, 1140}, Row{1141.5f, 1142}, Row{1139.4f, 1139}, Row{1139.6f, 1140},
                Row{-0.5f, 0}, Row{2.5f, 2}}) {
    ControlWorld w;
    // The control is created first, because the height has to be set before Init reads it. The
    // later init call works on this same control.
    OCR& c = w.create();
    c.surface.setHeight(r.height);
    w.init();
    EXPECT_EQ(c.Daten.Hoehe, r.hoehe) << r.height;
    EXPECT_EQ(c.AbsoluteHoehe(), r.hoehe);
    // Later sizes of the host do not change it.
    c.surface.setHeight(5000.0f);
    EXPECT_EQ(c.AbsoluteHoehe(), r.hoehe);
  }
}

// 3e10 lies above 2147483647, the largest value of a 32-bit Hoehe. The first Init stores 1140, so
// finding 1140 after the second shows that the failed conversion left the old value alone.
TEST(Init, HeightBeyondThirtyTwoBitsIsReportedAndKeepsHoehe) {
  ControlWorld w;
  OCR& c = w.init();
  ASSERT_EQ(c.Daten.Hoehe, 1140);
  c.surface.setHeight(3e10f);
  std::int16_t nr = 1, current = 1;
  String mb = u"M1";
  c.Init(nr, current, mb, true);
  EXPECT_EQ(c.Daten.Hoehe, 1140);
  ASSERT_EQ(w.world.errors().reports().size(), 1u);
  const auto& report = w.world.errors().reports()[0];
  EXPECT_EQ(report.number, 6);
  EXPECT_EQ(report.reportText, u"###U:Koppelwerk - OCR 1### ###B:true### ###F:33023###OCR.InitLet ");
}

// Only the word true in any case switches the test mode on; 1, yes and an empty value count as
// false.
TEST(Init, TestModeActiveShowsTheTestButton) {
  for (const char* value : {"true", "TRUE", "True"}) {
    ControlWorld w;
    w.ini(std::string("TestModeActive=") + value + "\r\n");
    OCR& c = w.init();
    EXPECT_EQ(c.TestModeActive, kTrue) << value;
    EXPECT_TRUE(c.surface.CommandTest.visible()) << value;
  }
  for (const char* value : {"false", "1", "yes", ""}) {
    ControlWorld w;
    w.ini(std::string("TestModeActive=") + value + "\r\n");
    OCR& c = w.init();
    EXPECT_EQ(c.TestModeActive, kFalse) << value;
    EXPECT_FALSE(c.surface.CommandTest.visible()) << value;
  }
}

// No tick is given here, so the step, the counter and the running timer all result from the pass
// inside Init itself.
TEST(Init, RunsTheFirstPassWhichStartsTheTimer) {
  ControlWorld w;
  OCR& c = w.create();
  EXPECT_FALSE(c.Timer->enabled());
  w.init();
  EXPECT_EQ(c.Daten.Schritt, 10);
  EXPECT_EQ(c.Daten.Zaehler, 1);
  EXPECT_EQ(c.Daten.KommZeile.Rohtext, u"$$$@Koppelwerk.System.11$$$ : 00:01");
  EXPECT_TRUE(c.Timer->enabled());
  EXPECT_EQ(c.Timer->interval(), 1000);
}

// Names and step are set as usual, but the counter stays at 0 where a normal Init leaves 1. The
// five ticks then show that nothing runs later either and that no server is created.
TEST(Init, AfterTerminateBuildsEverythingButStartsNoTimer) {
  ControlWorld w;
  OCR& c = w.create();
  bool value = true;
  c.Terminate(value);
  w.world.errors().clearReports();
  w.init(7, u"Pack");
  EXPECT_EQ(c.Daten.StationName, u"Pack_OCR_7");
  EXPECT_EQ(c.Daten.Schritt, 10);
  EXPECT_EQ(c.Daten.Zaehler, 0);
  EXPECT_EQ(c.Daten.KommZeile.Rohtext, u"");
  EXPECT_FALSE(c.Timer->enabled());
  w.tick(5);
  EXPECT_EQ(c.Daten.Zaehler, 0);
  EXPECT_EQ(w.world.callCount(SimOp::CreateServer), 0);
}

TEST(Init, AgainRebuildsTheNamesAndRestartsTheCycleWithoutDroppingTheConnection) {
  ControlWorld w;
  w.world.plant().server.set(u"M1_OCR_1\\OcrCodeTemplate", Variant::array({Variant::str(u""), Variant::str(u"")}));
  OCR& c = w.init();
  w.tick(2);
  ASSERT_EQ(c.Daten.Verbunden, kTrue);
  // Copied now, because the second Init overwrites LogDatei.
  String firstLog = c.Daten.LogDatei;

  w.init(2, u"M2");
  EXPECT_EQ(c.Daten.StationName, u"M2_OCR_2");
  EXPECT_EQ(c.ServerVariablen(1).LeseName, u"M2_OCR_2\\OcrCodeTemplate");
  EXPECT_EQ(w.module.reportTitle, u"Koppelwerk - OCR 2");
  EXPECT_EQ(c.Daten.Schritt, 10);
  EXPECT_EQ(c.Daten.Zaehler, 1);
  EXPECT_EQ(c.Daten.Verbunden, kTrue);
  // Exactly one live object means that the second Init neither released the connection nor opened
  // another beside it.
  EXPECT_EQ(w.world.server().liveObjects(ServerObject::DataAccess), 1);
  // A new log file for the new name, with its start lines.
  EXPECT_NE(c.Daten.LogDatei, firstLog);
  std::vector<std::string> log = lines(w.log().value_or(""));
  // Guards the index below and shows that the new file holds just the eight start lines, the third
  // of which is the station name.
  ASSERT_EQ(log.size(), 8u);
  EXPECT_EQ(log[2].substr(25), "M2_OCR_2");
}

TEST(Init, FailingLanguageReadIsReportedAndSkipsOnlyTheLanguageChange) {
  ControlWorld w;
  OCR& c = w.init(4, u"M4");
  // Set only after a successful Init, so that the heading already carries the M4 name and a
  // skipped change can be seen.
  w.world.fail(SimOp::CurrentLanguage, 1);
  w.init(5, u"M5");
  ASSERT_EQ(w.world.errors().reports().size(), 1u);
  // The language is read after the report settings: they are already the new ones.
  EXPECT_EQ(w.world.errors().reports()[0].reportText,
            u"###U:Koppelwerk - OCR 5### ###B:true### ###F:33023###OCR.InitLet ");
  // The heading is written with the language change and so keeps the old station. The counter and
  // the timer below show that Init still went on to its first pass.
  EXPECT_EQ(c.surface.Ueberschrift.headerText(), u"M4_OCR_4 - OCR-Station");
  EXPECT_EQ(c.Daten.Zaehler, 1);
  EXPECT_TRUE(c.Timer->enabled());
}

}  // namespace
}  // namespace kw::testing
