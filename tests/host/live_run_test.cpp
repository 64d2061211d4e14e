// kw_ocr run without a terminal, in a folder of its own: the settings it
// reads, the health it shows, the keys scripted into it, and its record.
#include "host/live_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/scenario_runner.h"
#include "system/terminal.h"
#include "system/system.h"
#include "tests/common/temp_folder.h"

namespace kw::live {
namespace {

class LiveRun : public ::testing::Test {
 protected:
  LiveRun() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(folder_.path()); }
  ~LiveRun() override { std::filesystem::current_path(previous_); }

  std::string path(const std::string& name) const { return folder_.path() + "/" + name; }
  void file(const std::string& name, const std::string& text) { std::ofstream(path(name), std::ios::binary) << text; }
  std::string read(const std::string& name) const { return os::read(path(name)).value_or("(missing)"); }

  int run(Options o) {
    out_.str("");
    err_.str("");
    if (!o.ticks) o.ticks = 0;
    return kw::live::run(o, out_, err_);
  }

  testing::TempFolder folder_;
  std::filesystem::path previous_;
  std::ostringstream out_, err_;
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(LiveRun, ReadsAndWritesTheIniFileExactlyAsNamedWhateverTheCaseOfItsExtension) {
  file("UP.INI", "[General]\r\nLogfileLevel=2\r\nTimerTestConnection=2\r\n");
  Options o;
  o.ini = "UP.INI";
  o.input = {{0, "l"}};  // the level button writes the INI file: 2 becomes 0
  ASSERT_EQ(run(o), 0) << err_.str();
  EXPECT_TRUE(has(out_.str(), "settings " + path("UP.INI"))) << out_.str();
  EXPECT_TRUE(has(read("UP.INI"), "LogfileLevel=0")) << read("UP.INI");
  EXPECT_FALSE(os::exists(path("UP.ini")));
  EXPECT_FALSE(os::exists(path("KW_OCR.ini")));
  EXPECT_TRUE(has(out_.str(), "last INI write: ok"));
  // The log lies in the folder the run was started in.
  EXPECT_TRUE(os::exists(path("OCR-M1_1.log")));

  // The INI file is replaced through a copy beside it: a folder in the copy's place makes the write fail.
  std::filesystem::create_directory(path("UP.INI.tmp~"));
  ASSERT_EQ(run(o), 0) << err_.str();
  EXPECT_TRUE(has(out_.str(), "last INI write: FAILED (Is a directory)")) << out_.str();
  EXPECT_TRUE(has(read("UP.INI"), "LogfileLevel=0")) << read("UP.INI");
}

TEST_F(LiveRun, AReadOnlyIniFileStaysAsItWasAndTheHealthLineSaysWhy) {
  namespace fs = std::filesystem;
  const std::string ini = "[General]\r\nLogfileLevel=2\r\nTimerTestConnection=2\r\n";
  file("KW_OCR.ini", ini);
  // Read-only is the owner's missing write bit, which root too must respect.
  fs::permissions(path("KW_OCR.ini"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  Options o;
  o.ini = "KW_OCR.ini";
  o.input = {{0, "l"}};
  ASSERT_EQ(run(o), 0) << err_.str();
  EXPECT_TRUE(has(out_.str(), "last INI write: FAILED (" + std::string(std::strerror(EACCES)) + ")")) << out_.str();
  EXPECT_EQ(read("KW_OCR.ini"), ini);
  EXPECT_EQ(fs::status(path("KW_OCR.ini")).permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_FALSE(os::exists(path("KW_OCR.ini.tmp~")));
  fs::permissions(path("KW_OCR.ini"), fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(LiveRun, RefusesAnIniFileThatIsNotOneInOneLine) {
  std::filesystem::create_directory(path("folder.ini"));
  file("big.ini", "");
  std::filesystem::resize_file(path("big.ini"), kMaxIniBytes + 1);
  struct Case {
    std::string ini, reason;
  };
  for (const Case& c : {Case{"typo.ini", "typo.ini: cannot be read (no such file)"},
                        Case{"folder.ini", "folder.ini: is a folder"},
                        Case{"/dev/zero", "/dev/zero: is not a regular file"},
                        Case{"big.ini", "big.ini: is larger than 1 MiB"}}) {
    Options o;
    o.ini = c.ini;
    EXPECT_EQ(run(o), kCannotStart) << c.ini;
    EXPECT_TRUE(has(err_.str(), "kw_ocr: --ini: ") && has(err_.str(), c.reason)) << err_.str();
    std::string message = err_.str();
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_EQ(out_.str(), "");
  }
}

TEST_F(LiveRun, StandInSettingsOnlyWithoutAnIniFileInTheFolder) {
  ASSERT_EQ(run(Options{}), 0);
  EXPECT_TRUE(has(out_.str(), "settings stand-in settings")) << out_.str();
  file("KW_OCR.ini", "[General]\r\nTestModeActive=true\r\n");
  ASSERT_EQ(run(Options{}), 0);
  EXPECT_TRUE(has(out_.str(), "settings " + path("KW_OCR.ini"))) << out_.str();
  EXPECT_TRUE(has(out_.str(), "[ Test starten ]")) << out_.str();
}

TEST_F(LiveRun, ALogThatCannotBeWrittenIsWarnedAboutAndShownWithItsReason) {
  file("a-file", "");
  struct Case {
    std::string logFolder, reason;
  };
  // A relative LogfilePath is taken from the folder the run was started in.
  std::filesystem::create_directory(path("logs"));
  file("KW_OCR.ini", "[General]\r\nLogfilePath=logs\r\n");
  ASSERT_EQ(run(Options{}), 0);
  EXPECT_EQ(err_.str(), "");
  EXPECT_TRUE(has(out_.str(), "log " + path("logs/OCR-M1_1.log"))) << out_.str();
  EXPECT_TRUE(os::exists(path("logs/OCR-M1_1.log")));

  for (const Case& c : {Case{path("missing"), "No such file or directory"}, Case{path("a-file"), "not a folder"}}) {
    file("KW_OCR.ini", "[General]\r\nLogfilePath=" + c.logFolder + "\r\n");
    ASSERT_EQ(run(Options{}), 0);
    EXPECT_TRUE(has(err_.str(), "warning: the log folder " + c.logFolder + " (LogfilePath) cannot be written: " +
                                    c.reason))
        << err_.str();
    EXPECT_TRUE(has(out_.str(), "last log write: FAILED (")) << out_.str();
  }
  // A folder that can be written, but a log name longer than the file system allows.
  std::filesystem::remove(path("KW_OCR.ini"));
  Options longName;
  longName.name = std::u16string(300, u'N');
  ASSERT_EQ(run(longName), 0);
  EXPECT_EQ(err_.str(), "");
  EXPECT_TRUE(has(out_.str(), "last log write: FAILED (File name too long)")) << out_.str();
}

TEST_F(LiveRun, TextsNamingAFolderAndAnEditorThatCannotStartAreSaidPlainly) {
  std::filesystem::create_directory(path("texts"));
  Options texts;
  texts.texts = "texts";
  EXPECT_EQ(run(texts), kCannotStart);
  EXPECT_EQ(err_.str(), "kw_ocr: --texts: texts: is a folder\n");

  ::setenv("VISUAL", "/nonexistent/ed", 1);
  Options editor;
  editor.input = {{0, "f"}};
  int code = run(editor);
  ::unsetenv("VISUAL");
  EXPECT_EQ(code, 0);
  // The note wraps in the panel.
  EXPECT_TRUE(has(out_.str(), "the editor '/nonexistent/ed' could not be") &&
              has(out_.str(), "started: No such file or directory"))
      << out_.str();
}

TEST_F(LiveRun, CtrlCEndsWith130AndTerminatesTheControl) {
  Options o;
  o.ticks = 2;
  o.input = {{1, "\x03"}};
  EXPECT_EQ(run(o), kInterrupted);
  EXPECT_TRUE(has(out_.str(), "state          i2:0")) << out_.str();
}

// A run stopped by SIGTERM or SIGHUP ends as a shell reports it, 128 and the
// signal's number. The signal comes before the run (in a child of its own, since the request stays for the process).
TEST_F(LiveRun, SigtermAndSighupEndWith128AndTheSignal) {
  for (int signal : {SIGTERM, SIGHUP}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      term::installStopSignals();
      ::raise(signal);
      Options o;
      o.ticks = 30;
      _exit(run(o));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << signal;
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
  }
}

// Without a terminal a stop signal ends the control as quitting does: the
// record says `terminate` and expects the PLC at 0, as the PLC saw it, and
// replays to that end. The signal comes once the connection stands.
TEST_F(LiveRun, ARecordStoppedBySignalEndsWithTheTeardown) {
  file("KW_OCR.ini", "[General]\r\nLogfileLevel=1\r\nTimerTestConnection=2\r\n");
  for (int signal : {SIGTERM, SIGHUP}) {
    std::filesystem::remove(path("OCR-M1_1.log"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Options o;
      o.ticks = 30;
      o.record = "stopped.scn";
      _exit(run(o));
    }
    // The connection's line in the log, awaited for at most 20 s.
    bool connected = false;
    for (int i = 0; i < 2000 && !connected; ++i) {
      connected = has(read("OCR-M1_1.log"), "Datenaustausch");
      if (!connected) ::usleep(10000);
    }
    ::kill(child, signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(connected) << read("OCR-M1_1.log");
    ASSERT_TRUE(WIFEXITED(status)) << signal;
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    const std::string record = read("stopped.scn");
    EXPECT_TRUE(has(record, "\nterminate\n")) << record;
    EXPECT_TRUE(has(record, "\nexpect plc \"Ch-1.M1_T_OCR<.mM1_ocr_zustand1>\" i2:0\n")) << record;
    std::ostringstream out, err;
    EXPECT_EQ(scenario::runScenarioFile(path("stopped.scn"), scenario::ScenarioOptions{}, out, err), 0)
        << err.str() << "\n" << record;
  }
}

TEST_F(LiveRun, FunctionKeysAreNotTakenForStationStatusDigits) {
  Options o;
  o.ticks = 1;
  o.input = {{0, "\x1b[15~\x1b[1~\x1b[3~\x1b[H"}};  // F5, Home, Delete, Home
  ASSERT_EQ(run(o), 0);
  EXPECT_TRUE(has(out_.str(), "status 1 (ready)")) << out_.str();
}

TEST_F(LiveRun, ARecordedSessionReplaysToTheSameEnd) {
  Options o;
  o.ticks = 5;
  o.record = "session.scn";
  o.serverDown = true;
  o.input = {{0, "x"},  // the server works again
             {1, "p"},
             {2, "e" "text 1.1 \"Hallo\"\r" "s" "l"},
             {3, ":template array \"a\\r\\nb\\r\\nc\\r\\nd\" \"x\"\r" "p" "3"},
             {4, "x" "r"},  // the server fails, and the reset's new connection with it
             {5, "q"}};
  ASSERT_EQ(run(o), 0) << err_.str();
  std::string record = read("session.scn");
  // The run's station starts ready, a scenario's not: the record says so.
  EXPECT_TRUE(has(record, "\nstation status 1\n")) << record;
  EXPECT_TRUE(has(record, "\nplc set \"Ch-1.M1_T_OCR<.mM1_ocr_read1>\" true\n")) << record;
  EXPECT_TRUE(has(record, "\nclick Level\n")) << record;
  EXPECT_TRUE(has(record, "\nfail create-server\nfail create-station\nfail create-dataaccess\ninit 1 1 \"M1\"\n"))
      << record;
  EXPECT_TRUE(has(record, "\nheal create-server\n")) << record;
  EXPECT_TRUE(has(record, "\nterminate\n")) << record;
  EXPECT_TRUE(has(record, "\nexpect plc \"Ch-1.M1_T_OCR<.mM1_ocr_zustand1>\" i2:0\n")) << record;
  EXPECT_TRUE(has(record, "\nexpect server \"M1_OCR_1\\\\OcrCodeTemplate\" array \"a\\r\\nb\\r\\nc\\r\\nd\" \"x\"\n"))
      << record;
  EXPECT_TRUE(has(record, "\nexpect surface CommandLevel.Caption \"1\"\n")) << record;

  std::ostringstream out, err;
  EXPECT_EQ(scenario::runScenarioFile(path("session.scn"), scenario::ScenarioOptions{}, out, err), 0)
      << err.str() << "\n" << record;
}

TEST_F(LiveRun, TheViewWarnsAboutHandshakeValuesAndTextsTheControlCannotTakeAsMeant) {
  Options o;
  o.ticks = 2;
  // An INT handshake word's 1, and a text that would break the template's lines.
  o.input = {{0, "esend i2:1\r" "eread \"1\"\r" "etext 1.2 \"a\\r\\nb\"\r"}};
  ASSERT_EQ(run(o), 0) << err_.str();
  const std::string& view = out_.str();
  for (const char* warning :
       {" warning: Ch-1.M1_T_OCR<.mM1_ocr_send1> = i2:1 is neither true nor false: the control ignores it; no read",
        " warning: Ch-1.M1_T_OCR<.mM1_ocr_read1> = \"1\" is neither true nor false: the control ignores it\n",
        " warning: Ch-1.M1_T_OCR<.mM1_ocr_text1_12> holds CR or LF: the next send changes the template's lines\n"})
    EXPECT_TRUE(has(view, warning)) << warning << " in\n" << view;
  // The control left them as they were.
  EXPECT_TRUE(has(view, "send flag      i2:1")) << view;

  // The live view keeps to its rows: the first warning, how many more, and the reports.
  o.ticks = 0;
  o.input.clear();
  ASSERT_EQ(run(o), 0);
  EXPECT_FALSE(has(out_.str(), "warning:")) << out_.str();
}

TEST_F(LiveRun, ReportsThatReachTheErrorMessageComponentAreCountedAndGroupedByLocation) {
  Options o;
  o.ticks = 4;
  o.input = {{0, "efail ReadValue \"Ch-1.M1_T_OCR<.mM1_ocr_read1>\"\r"}};
  ASSERT_EQ(run(o), 0) << err_.str();
  const std::string& view = out_.str();
  // Every pass reports the failed read at the same place, the first (the send-all pass) with its progress
  // text: two lines, the second with the count of the others.
  auto at = view.find(" error reports: ");
  ASSERT_NE(at, std::string::npos) << view;
  int count = std::stoi(view.substr(at + 16));
  ASSERT_GE(count, 3) << view;
  EXPECT_TRUE(has(view, "0x80004005 at OCR.Timer_Timer.SonderDatenVSXtoPLC DataVSXtoPLC read 'A' Data")) << view;
  EXPECT_TRUE(has(view, "0x80004005 at OCR.Timer_Timer.SonderDatenVSXtoPLC : Simulated failure of ReadValue")) << view;
  EXPECT_TRUE(has(view, "(" + std::to_string(count - 1) + " times)")) << view;

  o.input.clear();
  o.ticks = 1;
  ASSERT_EQ(run(o), 0);
  EXPECT_TRUE(has(out_.str(), " error reports: none\n")) << out_.str();
}

TEST_F(LiveRun, ALanguageWithoutTextsIsWarnedAboutAtStartAndOnTheEdit) {
  Options o;
  o.language = 3;
  ASSERT_EQ(run(o), 0);
  EXPECT_EQ(err_.str(), "kw_ocr: warning: language 3 has no texts: the embedded texts have languages 1 and 2 only\n");
  file("texts.txt", "");
  Options edit;
  edit.input = {{0, "elanguage 5\r"}};
  ASSERT_EQ(run(edit), 0);
  EXPECT_EQ(err_.str(), "");
  EXPECT_TRUE(has(out_.str(), " warning: language 5 has no texts: the embedded texts have languages 1 and 2 only"))
      << out_.str();
  EXPECT_TRUE(has(out_.str(), "done: language 5; language 5 has no texts")) << out_.str();
}

TEST_F(LiveRun, ARecordThatCannotBeWrittenStopsTheStart) {
  Options o;
  o.record = path("no/such/folder/session.scn");
  EXPECT_EQ(run(o), kCannotStart);
  EXPECT_TRUE(has(err_.str(), "kw_ocr: --record: " + path("no/such/folder/session.scn") + ": No such file"))
      << err_.str();
}

}  // namespace
}  // namespace kw::live
