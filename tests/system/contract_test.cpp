// What every implementation of system/system.h must do, stated once for all
// systems. What a system does in its own way is named below, per system,
// and nothing else may assume the system it runs on.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "system/system.h"

#ifdef _WIN32
#include <windows.h>

#include "system/windows/wide.h"
#else
#include <sys/stat.h>
#endif

namespace kw::os {
namespace {

// Runs the file, locale, clock and program functions of system/system.h against the real system.
// Helpers defined once per system, such as systemWords(), devices() and asReceived(), supply the
// expected differences, and the tests after them are written once for all systems. The program
// plays two parts: normally main() runs the tests, but started with "write-arguments-to" it only
// writes its arguments to a file. The started-program test uses that second part, so main() has to
// set this path before the tests run.
std::string gSelf;  // this program, started as its own child

// --- what differs from system to system

struct SystemWords {
  // Asked from the system at run time and not spelled out, because the wording depends on the
  // system and its language.
  std::string accessDenied, missingFolder, nameTooLong, missingProgram;
};

#ifdef _WIN32
// Windows tells a missing folder from a missing file; in the other version both texts come from
// ENOENT.
SystemWords systemWords() {
  return {win::systemMessage(ERROR_ACCESS_DENIED), win::systemMessage(ERROR_PATH_NOT_FOUND),
          win::systemMessage(ERROR_FILENAME_EXCED_RANGE), win::systemMessage(ERROR_FILE_NOT_FOUND)};
}
// Device names in any folder and with any extension.
std::vector<std::string> devices(const std::string& folder) {
  return {"NUL", "CON", "COM1", folder + "\\nul.txt", folder + "/aux.log", "\\\\.\\NUL"};
}
// A symbolic link to a file; the standard library of mingw makes none.
std::string makeLink(const std::string& target, const std::string& link) {
  // The flag lets a user without administrator rights make links when Windows runs in developer
  // mode.
  if (!CreateSymbolicLinkW(win::wideFromUtf8(link).c_str(), win::wideFromUtf8(target).c_str(),
                           SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
    return win::systemMessage(GetLastError());
  // Wine's answers true and makes nothing.
  DWORD attributes = GetFileAttributesW(win::wideFromUtf8(link).c_str());
  // The answer is checked on the result: a real link carries the reparse point attribute.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return "the system answered success and made no link, as Wine's CreateSymbolicLinkW does";
  return {};
}
// The tick count moves in steps of about 16 ms.
constexpr std::int64_t kClockStepMs = 16;
// An argument reaches the program as written.
std::string asReceived(const std::string& argument) { return argument; }
#else
SystemWords systemWords() {
  return {std::strerror(EACCES), std::strerror(ENOENT), std::strerror(ENAMETOOLONG), std::strerror(ENOENT)};
}
// The fifo lies in the test's own folder under an ordinary name, so a check for paths below /dev
// would not be enough to recognise it.
std::vector<std::string> devices(const std::string& folder) {
  std::string fifo = folder + "/fifo";
  ::mkfifo(fifo.c_str(), 0644);
  return {"/dev/null", "/dev/zero", fifo};
}
// An empty result means that the link exists; otherwise it holds the reason, which the test shows
// when it skips.
std::string makeLink(const std::string& target, const std::string& link) {
  std::error_code ec;
  std::filesystem::create_symlink(fsPath(target), fsPath(link), ec);
  return ec ? ec.message() : std::string();
}
// Both readings are whole milliseconds, so a sleep of 40 may measure as 39.
constexpr std::int64_t kClockStepMs = 1;
// Arguments are the control's file names: a backslash is a folder
// separator, and a leading dash must not read as an option.
std::string asReceived(const std::string& argument) {
  // For example "ends\" arrives as "ends/" and "-dash" as "./-dash".
  std::string out = argument;
  for (char& c : out)
    if (c == '\\') c = '/';
  if (!out.empty() && out[0] == '-') out.insert(0, "./");
  return out;
}
#endif

// --- the contract

class SystemLayer : public ::testing::Test {
 protected:
  SystemLayer() : folder_(makeTempFolder("kw-system-")) {}
  // Write permission is given back first, because Windows does not delete read-only files and one
  // test leaves such a file.
  ~SystemLayer() override {
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(fsPath(folder_), ec))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(fsPath(folder_), ec);
  }
  // The folder is checked here and not in the constructor, since a fatal assertion needs a
  // function that returns void.
  void SetUp() override { ASSERT_FALSE(folder_.empty()) << "no temporary folder"; }
  std::string path(const std::string& name) const { return folder_ + "/" + name; }

  std::string folder_;
};

TEST_F(SystemLayer, WritesAppendsReadsAndRemovesAFile) {
  const std::string f = path("a.txt");
  EXPECT_FALSE(exists(f));
  EXPECT_EQ(length(f), -1);
  EXPECT_FALSE(read(f));
  ASSERT_TRUE(write(f, "abc\r\n"));
  ASSERT_TRUE(append(f, "de"));
  // The replacement text turns a missing result into a readable mismatch instead of an access to
  // an empty optional.
  EXPECT_EQ(read(f).value_or("(none)"), "abc\r\nde");
  EXPECT_EQ(length(f), 7);
  // The offset counts bytes: 3 skips "abc". At the end, 7, or beyond it the answer is an empty
  // text, whereas a negative offset gives no result at all.
  EXPECT_EQ(readFrom(f, 3).value_or("(none)"), "\r\nde");
  EXPECT_EQ(readFrom(f, 7).value_or("(none)"), "");
  EXPECT_EQ(readFrom(f, 99).value_or("(none)"), "");
  EXPECT_FALSE(readFrom(f, -1));
  // A shorter write leaves nothing of the longer content behind.
  ASSERT_TRUE(write(f, "x"));
  EXPECT_EQ(read(f).value_or("(none)"), "x");
  EXPECT_NE(changeTime(f), 0);
  EXPECT_FALSE(isDevice(f));
  ASSERT_TRUE(remove(f));
  EXPECT_FALSE(exists(f));
  // Removing a file that is already gone counts as a failure.
  EXPECT_FALSE(remove(f));
  // A folder is no file.
  EXPECT_FALSE(exists(folder_));
  EXPECT_EQ(length(folder_), -1);
  EXPECT_FALSE(read(folder_));
}

TEST_F(SystemLayer, ReplaceTakesThePlaceOfAnExistingFile) {
  ASSERT_TRUE(write(path("f.ini"), "old"));
  ASSERT_TRUE(write(path("f.ini.tmp~"), "new"));
  ASSERT_TRUE(replace(path("f.ini.tmp~"), path("f.ini")));
  EXPECT_EQ(read(path("f.ini")).value_or("(none)"), "new");
  EXPECT_FALSE(exists(path("f.ini.tmp~")));
  // And a file that is not there yet.
  ASSERT_TRUE(write(path("g.tmp"), "first"));
  ASSERT_TRUE(replace(path("g.tmp"), path("g.ini")));
  EXPECT_EQ(read(path("g.ini")).value_or("(none)"), "first");
}

TEST_F(SystemLayer, ReplaceOverALinkKeepsTheLinkAndChangesItsTarget) {
  ASSERT_TRUE(write(path("target.ini"), "old"));
  if (std::string why = makeLink(path("target.ini"), path("link.ini")); !why.empty())
    GTEST_SKIP() << "this user may make no links here (" << why << ")";
  ASSERT_TRUE(write(path("link.ini.tmp~"), "new"));
  // A plain rename would put an ordinary file where the link was. The new content has to land in
  // the link's target instead.
  ASSERT_TRUE(replace(path("link.ini.tmp~"), path("link.ini")));
  EXPECT_TRUE(std::filesystem::is_symlink(fsPath(path("link.ini"))));
  EXPECT_EQ(read(path("target.ini")).value_or("(none)"), "new");
  EXPECT_EQ(read(path("link.ini")).value_or("(none)"), "new");
  EXPECT_FALSE(exists(path("link.ini.tmp~")));
}

TEST_F(SystemLayer, AReadOnlyFileIsNeitherReplacedNorWrittenAndStaysReadOnly) {
  namespace fs = std::filesystem;
  const std::string f = path("KW_OCR.ini");
  ASSERT_TRUE(write(f, "old"));
  // Read-only as the system says it: the owner's write bit here, the
  // attribute on Windows (the standard library maps the one to the other).
  fs::permissions(fsPath(f), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  ASSERT_TRUE(write(path("KW_OCR.ini.tmp~"), "new"));
  // Cleared first, so that the text compared below can only come from the replace.
  clearError();
  // On POSIX systems a rename asks for write permission on the folder, not on the file it
  // replaces, so the refusal does not come from the rename by itself.
  EXPECT_FALSE(replace(path("KW_OCR.ini.tmp~"), f));
  EXPECT_EQ(lastError(), systemWords().accessDenied);
  EXPECT_TRUE(exists(path("KW_OCR.ini.tmp~"))) << "the new content is not lost either";
  EXPECT_FALSE(write(f, "new"));
  EXPECT_FALSE(append(f, "new"));
  EXPECT_EQ(read(f).value_or("(none)"), "old");
  EXPECT_EQ(fs::status(fsPath(f)).permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(SystemLayer, DevicesAreNoFiles) {
  for (const std::string& device : devices(folder_)) {
    SCOPED_TRACE(device);
    EXPECT_TRUE(isDevice(device));
    EXPECT_FALSE(exists(device));
    EXPECT_EQ(length(device), -1);
    // Neither read (it could answer without end or wait for a writer) nor written.
    EXPECT_FALSE(read(device));
    EXPECT_FALSE(append(device, "x"));
    EXPECT_FALSE(write(device, "x"));
  }
  EXPECT_FALSE(isDevice(path("missing.txt")));
  // The name begins like the device CON but is an ordinary file name.
  EXPECT_FALSE(isDevice(path("console.txt")));
}

TEST_F(SystemLayer, AMissingFolderIsNamedInTheSystemsWords) {
  const std::string missing = path("missing");
  clearError();
  EXPECT_FALSE(write(missing + "/x.ini", "x"));
  EXPECT_EQ(lastError(), systemWords().missingFolder);
  clearError();
  EXPECT_FALSE(append(missing + "/x.log", "x"));
  EXPECT_EQ(lastError(), systemWords().missingFolder);
  EXPECT_FALSE(folderProblem(missing).empty());
  EXPECT_EQ(folderProblem(folder_), "");
  ASSERT_TRUE(write(path("file"), "x"));
  // This text is the layer's own and the same on every system, unlike the messages compared above.
  EXPECT_EQ(folderProblem(path("file")), "not a folder");
  clearError();
  EXPECT_EQ(lastError(), "");
}

TEST_F(SystemLayer, ANameTooLongForTheSystemIsNamedInItsWords) {
  // With its extension the name has 304 characters, more than the 255 that common file systems
  // allow for one name.
  const std::string f = path(std::string(300, 'a') + ".log");
  const std::string expected = systemWords().nameTooLong;
  clearError();
  EXPECT_FALSE(append(f, "x"));
  EXPECT_EQ(lastError(), expected);
  clearError();
  EXPECT_FALSE(write(f, "x"));
  EXPECT_EQ(lastError(), expected);
  // The source exists, so only the long target name can make the replace fail.
  ASSERT_TRUE(write(path("short.tmp"), "x"));
  clearError();
  EXPECT_FALSE(replace(path("short.tmp"), f));
  EXPECT_EQ(lastError(), expected);
  EXPECT_EQ(length(f), -1);
  EXPECT_FALSE(exists(f));
}

TEST(SystemServices, TheLocaleGivesPicturesWithTheirSeparators) {
  const RegionalSettings rs = regional();
  EXPECT_NE(rs.shortDate.find(u'd'), String::npos) << utf8(rs.shortDate);
  EXPECT_NE(rs.shortDate.find(u'M'), String::npos) << utf8(rs.shortDate);
  EXPECT_NE(rs.shortDate.find(u'y'), String::npos) << utf8(rs.shortDate);
  EXPECT_NE(rs.shortDate.find(rs.dateSeparator), String::npos) << utf8(rs.shortDate);
  EXPECT_NE(rs.timeFormat.find(u'm'), String::npos) << utf8(rs.timeFormat);
  EXPECT_NE(rs.timeFormat.find(rs.timeSeparator), String::npos) << utf8(rs.timeFormat);
  // The separator must be set and must not be a digit, or numbers could not be read back.
  EXPECT_TRUE(rs.decimalSeparator != 0 && (rs.decimalSeparator < u'0' || rs.decimalSeparator > u'9'));
  // The C runtime's words, never its "Unknown error".
  for (int e : {ENOENT, EACCES, ENAMETOOLONG}) {
    EXPECT_FALSE(errorText(e).empty());
    EXPECT_EQ(errorText(e).find("Unknown error"), std::string::npos) << errorText(e);
  }
}

TEST(SystemServices, TheClocksGoOnAndTheLocalOneShowsTheLocalTime) {
  std::int64_t last = monotonicMs();
  for (int i = 0; i < 1000; ++i) {
    const std::int64_t now = monotonicMs();
    // Equal readings are fine, as many calls fall into the same millisecond; only a step back
    // fails.
    ASSERT_GE(now, last);
    last = now;
  }
  sleepMs(40);
  // One clock step is allowed for: at least 24 ms must show on Windows and 39 elsewhere.
  EXPECT_GE(monotonicMs() - last, 40 - kClockStepMs);

  const std::time_t before = std::time(nullptr);
  const double now = localNow();
  const std::tm local = *std::localtime(&before);
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions. The value counts days, so
  // two seconds are 2/86400.
  const double expected =
      makeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  EXPECT_NEAR(now, expected, 2.0 / 86400) << "a local time within two seconds of the C runtime's";
}

TEST_F(SystemLayer, AStartedProgramGetsEachArgumentAsOneWord) {
  ASSERT_FALSE(gSelf.empty());
  const std::string out = path("arguments.txt");
  // Each entry strains the quoting in its own way: blanks, inner quotes, a backslash just before a
  // closing quote, an empty word and a tab.
  const std::vector<std::string> arguments = {"two words", "a \"quoted\" word", "ends\\", "", "back\\\\slashes \\\"",
                                              "-dash", "tab\there"};
  std::vector<String> words = {u"write-arguments-to", u16(out)};
  for (const auto& a : arguments) words.push_back(u16(a));
  std::string failure;
  auto program = start(u16(gSelf), words, failure);
  ASSERT_TRUE(program) << failure;
  EXPECT_EQ(failure, "");
  Program::State state = Program::State::Running;
  // Waits at most 200 times 100 ms, about 20 seconds, so a child that hangs fails the test instead
  // of blocking it.
  for (int i = 0; i < 200 && state == Program::State::Running; ++i) state = program->wait(100);
  ASSERT_EQ(state, Program::State::Ended);
  // The ended state stays available when asked for again.
  EXPECT_EQ(program->wait(0), Program::State::Ended);
  std::string expected;
  for (const auto& a : arguments) expected += asReceived(a) + "\n";
  EXPECT_EQ(read(out).value_or("(none)"), expected);
}

TEST_F(SystemLayer, AProgramThatIsNotThereIsNotStartedAndTheSystemSaysWhy) {
  std::string failure;
  EXPECT_FALSE(start(u16(path("no-such-program")), {u"x"}, failure));
  EXPECT_EQ(failure, systemWords().missingProgram);
  // An empty program name is refused too, but its message is only required to be there.
  EXPECT_FALSE(start(u"", {}, failure));
  EXPECT_FALSE(failure.empty());
}

}  // namespace
}  // namespace kw::os

int main(int argc, char** argv) {
  // As the child of the started-program test: each argument on a line of its own.
  if (argc >= 3 && std::string(argv[1]) == "write-arguments-to") {
    // Binary mode keeps Windows from turning each line feed into CR LF, which would not match the
    // expected text.
    std::ofstream out(argv[2], std::ios::binary);
    for (int i = 3; i < argc; ++i) out << argv[i] << '\n';
    return out ? 0 : 1;
  }
  // Made absolute, because argv[0] may be relative to the folder the program was started from.
  kw::os::gSelf = kw::os::utf8Name(std::filesystem::absolute(argv[0]));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
