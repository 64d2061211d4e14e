#include "host/loop_host.h"
#include "system/posix/posix_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "system/system.h"
#include "tests/common/temp_folder.h"

namespace kw {
namespace {

TEST(PosixRegional, StrftimeFormatsBecomePictures) {
  struct Row {
    const char* format;
    const char16_t* picture;  // null: not expressible
  };
  // %e gives a one-letter day and %r the 12-hour clock with its tt mark. Formats with a weekday
  // name or literal words, a lone percent sign and an empty format are refused, so the caller can
  // tell them from a usable picture.
  const Row rows[] = {
      {"%d.%m.%Y", u"dd.MM.yyyy"}, {"%m/%d/%y", u"MM/dd/yy"}, {"%H:%M:%S", u"HH:mm:ss"},
      {"%r", u"hh:mm:ss tt"},      {"%T", u"HH:mm:ss"},       {"%Y-%m-%d", u"yyyy-MM-dd"},
      {"%e.%m.%Y", u"d.MM.yyyy"},  {"%OH:%M", u"HH:mm"},       {"%A %d", nullptr},
      {"%d de %m", nullptr},       {"%", nullptr},             {"", nullptr},
  };
  for (const auto& row : rows) {
    String picture;
    bool ok = pictureFromStrftime(row.format, picture);
    EXPECT_EQ(ok, row.picture != nullptr) << row.format;
    // The second condition keeps a null picture from being compared when a format is accepted
    // against expectation; the check above has already reported that row.
    if (ok && row.picture) {
      EXPECT_EQ(picture, row.picture) << row.format;
    }
  }
}

class LoopHostTest : public ::testing::Test {
 protected:
  // The folder is declared before the string because members are initialised in declaration order
  // and the string takes its path from the folder.
  testing::TempFolder temp;
  const std::string folder = temp.path();
};

TEST_F(LoopHostTest, TimersFireWhenDueAndNotWhileStopped) {
  LoopHost host(folder, u"KW_OCR", RegionalSettings::german());
  int ticks = 0;
  auto timer = host.createTimer(20, [&] { ++ticks; });
  // A new timer starts disabled, and -1 means that no timer is pending.
  EXPECT_EQ(host.msUntilNextTimer(), -1);
  timer->setEnabled(true);
  // The deadline of 2 s keeps a timer that never fires from hanging the test; three ticks of 20 ms
  // need about 60 ms.
  std::int64_t until = monotonicMs() + 2000;
  while (ticks < 3 && monotonicMs() < until) {
    std::int64_t wait = host.msUntilNextTimer();
    // A negative wait here would mean that the enabled timer was lost. More than 20 would mean a
    // wait longer than the interval.
    ASSERT_GE(wait, 0);
    ASSERT_LE(wait, 20);
    if (wait > 0) usleep(static_cast<useconds_t>(wait * 1000));
    host.fireDueTimers();
  }
  EXPECT_EQ(ticks, 3);
  timer->setEnabled(false);
  // 40 ms is twice the interval, so a timer that was still running would be due when
  // processMessages looks.
  usleep(40000);
  host.processMessages();
  EXPECT_EQ(ticks, 3);
}

TEST_F(LoopHostTest, ProcessMessagesFiresTimersAndHandsOverInput) {
  LoopHost host(folder, u"KW_OCR", RegionalSettings::german());
  int ticks = 0, inputs = 0;
  auto timer = host.createTimer(1, [&] { ++ticks; });
  timer->setEnabled(true);
  host.setInputHandler([&] { ++inputs; });
  // Five intervals of 1 ms pass before the call, yet one tick is expected: missed intervals are
  // not made up for.
  usleep(5000);
  host.processMessages();
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(inputs, 1);
}

TEST_F(LoopHostTest, ClockIsLocalTime) {
  LoopHost host(folder, u"KW_OCR", RegionalSettings::german());
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  // tm counts years from 1900 and months from 0, hence the two additions.
  double expected = makeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                             local.tm_sec);
  // Dates are counted in days, so 2.0 / 86400.0 allows two seconds for the time that passes
  // between the two clock readings.
  EXPECT_NEAR(host.now(), expected, 2.0 / 86400.0);
}

TEST_F(LoopHostTest, FilesUseBackslashNamesAndUtf8) {
  LoopHost host(folder, u"KW_OCR", RegionalSettings::german());
  String name = host.moduleFolder() + u"\\log.txt";
  // -1 marks a file that does not exist, which keeps it apart from an empty one.
  EXPECT_EQ(host.fileLength(name), -1);
  EXPECT_TRUE(host.appendFile(name, host.toCodePage(u"Gr\u00FC\u00DFe\r\n")));
  // Nine bytes for seven characters: the two umlaut-range letters take two bytes each in UTF-8,
  // and G, r, e, CR and LF take one each.
  EXPECT_EQ(host.fileLength(name), 9);
  EXPECT_EQ(host.fromCodePage(*host.readFile(name)), u"Gr\u00FC\u00DFe\r\n");
  EXPECT_TRUE(std::filesystem::exists(folder + "/log.txt"));
}

TEST_F(LoopHostTest, PrivateProfileReadsTheFileBesideTheModule) {
  LoopHost host(folder, u"KW_OCR", RegionalSettings::german());
  std::ofstream(folder + "/KW_OCR.ini") << "[General]\r\nLogfileSize=50\r\n";
  String ini = host.moduleFolder() + u"\\" + host.moduleBaseName() + u".ini";
  // The default of -1 cannot be mistaken for the stored 50, so a section, key or file that is not
  // found shows up as a failure.
  EXPECT_EQ(host.privateProfile().getInt(u"General", u"LogfileSize", -1, ini), 50u);
}

// The program text "cp -p" is split at its blank into a program and an option, while each listed
// argument reaches the program as one word. Were the arguments split too, cp would get four names
// and "b file" would not appear.
TEST_F(LoopHostTest, StartedProgramGetsEachArgumentAsOneWord) {
  LoopHost host(folder, u"KW_OCR", RegionalSettings::german());
  int started = 0, ended = 0;
  host.setProcessHandlers([&] { ++started; }, [&] { ++ended; });
  // cp copies its first argument to its second: both names hold a blank.
  std::ofstream(folder + "/a file") << "x";
  auto p = host.startProcess(CommandLine{u"cp -p", {u16(folder) + u"\\a file", u16(folder) + u"\\b file"}});
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(host.processRunning());
  IProcess::Wait w;
  // A wait that times out is repeated, so a slow start does not fail the test; any other result
  // leaves the loop and is checked below.
  do w = p->wait(100);
  while (w == IProcess::Wait::TimedOut);
  EXPECT_EQ(w, IProcess::Wait::Ended);
  EXPECT_FALSE(host.processRunning());
  EXPECT_TRUE(std::filesystem::exists(folder + "/b file"));
  EXPECT_EQ(started, 1);
  EXPECT_EQ(ended, 1);
}

// Each failed start returns null and leaves a reason in lastStartFailure, in the system's wording
// when the system refused it. A program text of blanks is refused with the host's own words.
TEST_F(LoopHostTest, AProgramThatCannotStartGivesNoProcess) {
  LoopHost host(folder, u"KW_OCR", RegionalSettings::german());
  EXPECT_EQ(host.startProcess(CommandLine{u"/nonexistent/editor", {u"x"}}), nullptr);
  EXPECT_EQ(host.lastStartFailure(), "No such file or directory");
  EXPECT_EQ(host.startProcess(CommandLine{u16(folder), {u"x"}}), nullptr);  // a folder
  EXPECT_EQ(host.lastStartFailure(), "Permission denied");
  EXPECT_EQ(host.startProcess(CommandLine{u"  ", {}}), nullptr);
  EXPECT_EQ(host.lastStartFailure(), "no program named");
  EXPECT_FALSE(host.processRunning());
  auto started = host.startProcess(CommandLine{u"true", {}});
  ASSERT_NE(started, nullptr);
  // A successful start clears the reason left by the failure before it.
  EXPECT_EQ(host.lastStartFailure(), "");
  started->wait(5000);
}

TEST_F(LoopHostTest, EditorComesFromVisualThenEditorThenVi) {
  LoopHost host(folder, u"KW_OCR", RegionalSettings::german());
  const char* visual = std::getenv("VISUAL");
  const char* editor = std::getenv("EDITOR");
  // The values are copied into strings because the pointers from getenv may no longer hold them
  // once setenv or unsetenv has run.
  std::string savedVisual = visual ? visual : "", savedEditor = editor ? editor : "";
  setenv("VISUAL", "nano", 1);
  setenv("EDITOR", "ed", 1);
  EXPECT_EQ(host.textEditor(), u"nano");
  unsetenv("VISUAL");
  EXPECT_EQ(host.textEditor(), u"ed");
  unsetenv("EDITOR");
  EXPECT_EQ(host.textEditor(), u"vi");
  // Both variables are unset by now, so one that did not exist before needs no further step. The
  // environment belongs to the whole process, and later tests would see a value left behind.
  if (visual) setenv("VISUAL", savedVisual.c_str(), 1);
  if (editor) setenv("EDITOR", savedEditor.c_str(), 1);
}

}  // namespace
}  // namespace kw

namespace kw {
namespace {

TEST_F(LoopHostTest, AStandInAnswersForAMissingFileUntilAWriteMakesItReal) {
  LoopHost host(folder, u"KW_OCR", RegionalSettings::german());
  String ini = host.moduleFolder() + u"\\KW_OCR.ini";
  host.setStandIn(ini, "[General]\r\nTimerNewConnection=0\r\n");
  EXPECT_EQ(host.privateProfile().getInt(u"General", u"TimerNewConnection", -1, ini), 0u);
  EXPECT_FALSE(std::filesystem::exists(folder + "/KW_OCR.ini"));
  EXPECT_NE(host.privateProfile().writeString(u"General", u"LogfileLevel", u"1", ini), 0);
  ASSERT_TRUE(std::filesystem::exists(folder + "/KW_OCR.ini"));
  EXPECT_EQ(host.privateProfile().getInt(u"General", u"TimerNewConnection", -1, ini), 0u);
  EXPECT_EQ(host.privateProfile().getInt(u"General", u"LogfileLevel", -1, ini), 1u);
  // The real file wins from now on.
  std::ofstream(folder + "/KW_OCR.ini") << "[General]\r\nTimerNewConnection=7\r\n";
  EXPECT_EQ(host.privateProfile().getInt(u"General", u"TimerNewConnection", -1, ini), 7u);
}

TEST_F(LoopHostTest, ARedirectedNameAndItsCopiesAreTheOtherFile) {
  LoopHost host(folder, u"KW_OCR", RegionalSettings::german());
  String ini = host.moduleFolder() + u"\\KW_OCR.ini";
  std::ofstream(folder + "/UP.INI") << "[General]\r\nTimerNewConnection=7\r\n";
  host.redirect(ini, folder + "/UP.INI");
  EXPECT_EQ(host.privateProfile().getInt(u"General", u"TimerNewConnection", -1, ini), 7u);
  // A write goes through a copy beside the file and replaces it.
  EXPECT_NE(host.privateProfile().writeString(u"General", u"LogfileLevel", u"2", ini), 0);
  EXPECT_NE(os::read(folder + "/UP.INI").value_or("").find("LogfileLevel=2"), std::string::npos);
  // The redirection holds for the write as well: neither the original name nor a temporary copy
  // under either name may remain.
  EXPECT_FALSE(std::filesystem::exists(folder + "/KW_OCR.ini"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/KW_OCR.ini.tmp~"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/UP.INI.tmp~"));
  // Other names are untouched.
  EXPECT_TRUE(host.writeFile(host.moduleFolder() + u"\\OCR-M1_1.log", "x"));
  EXPECT_TRUE(std::filesystem::exists(folder + "/OCR-M1_1.log"));
}

// The rewrite beside the file and the rename over it: a link stays a link
// and its target gets the new content, and the file keeps its mode; the INI
// write and the log reduction both go this way. A target on another file
// system (when /dev/shm is one) is written beside it there.
TEST_F(LoopHostTest, ARewrittenFileKeepsItsLinkAndItsMode) {
  namespace fs = std::filesystem;
  LoopHost host(folder, u"KW_OCR", RegionalSettings::german());
  fs::create_directory(folder + "/real");
  const std::string target = folder + "/real/settings.ini";
  std::ofstream(target) << "[General]\r\nLogfileLevel=0\r\n";
  // Owner read and write only is narrower than the mode a new file commonly gets, so a replacement
  // that did not copy the mode would show.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  // A relative link target is resolved from the link's own folder, so this leads to the file under
  // real.
  fs::create_symlink("real/settings.ini", folder + "/link.ini");
  host.redirect(host.moduleFolder() + u"\\KW_OCR.ini", folder + "/link.ini");

  EXPECT_NE(host.privateProfile().writeString(u"General", u"LogfileLevel", u"2", host.moduleFolder() + u"\\KW_OCR.ini"), 0);
  EXPECT_TRUE(fs::is_symlink(folder + "/link.ini"));
  EXPECT_NE(os::read(target).value_or("").find("LogfileLevel=2"), std::string::npos);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(folder + "/link.ini.tmp~"));

  // A link that leads nowhere is not replaced by a file.
  fs::create_symlink("real/missing.ini", folder + "/dangling.ini");
  EXPECT_TRUE(os::write(folder + "/new.tmp", "x"));
  EXPECT_FALSE(os::replace(folder + "/new.tmp", folder + "/dangling.ini"));
  EXPECT_TRUE(fs::is_symlink(folder + "/dangling.ini"));

  struct stat here {}, shm {};
  // The block needs /dev/shm to be writable and on another device than the test folder; otherwise
  // it is skipped and the test ends with the checks above.
  if (::stat(folder.c_str(), &here) == 0 && ::stat("/dev/shm", &shm) == 0 && here.st_dev != shm.st_dev &&
      ::access("/dev/shm", W_OK) == 0) {
    testing::TempFolder other("/dev/shm");
    const std::string far = other.path() + "/OCR-M1_1.log";
    std::ofstream(far) << "old\r\n";
    fs::permissions(far, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(far, folder + "/OCR-M1_1.log");
    EXPECT_TRUE(host.writeFile(host.moduleFolder() + u"\\OCR-M1_1.log.tmp", "new\r\n"));
    // A rename cannot cross file systems, so the new content has to be brought next to the link's
    // target first and renamed there. The caller still sees a single replace, with the link kept.
    EXPECT_TRUE(host.replaceFile(host.moduleFolder() + u"\\OCR-M1_1.log.tmp", host.moduleFolder() + u"\\OCR-M1_1.log"));
    EXPECT_TRUE(fs::is_symlink(folder + "/OCR-M1_1.log"));
    EXPECT_EQ(os::read(far).value_or(""), "new\r\n");
    EXPECT_EQ(fs::status(far).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_FALSE(fs::exists(folder + "/OCR-M1_1.log.tmp"));
    // One entry in the far folder means that the log is there alone and the copy written beside it
    // is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(other.path()), fs::directory_iterator()), 1);
  }
}

}  // namespace
}  // namespace kw
