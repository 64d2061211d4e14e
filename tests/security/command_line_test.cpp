// The editor's command line: the log file's name reaches the started program
// as exactly one argument, whatever blanks, quotes or backslashes it holds.
#include <gtest/gtest.h>

#include <vector>

#include "outside/host_services.h"
#include "tests/security/arguments.h"

namespace kw {
namespace {

TEST(EditorCommandLine, EveryLogNameArrivesAsOneArgument) {
  const String editor = u"C:\\Windows\\System32\\notepad.exe";
  const String names[] = {
      u"C:\\kw\\OCR-M1_1.log",
      u"C:\\Program Files\\Koppelwerk\\OCR-Pack line 2_7.log",
      u"C:\\logs with blanks\\",              // a path that ends in a backslash
      u"C:\\a \"quoted\" folder\\OCR-M1_1.log", // a quote from the INI's path
      u"C:\\odd\\\\\"\\\\",                   // backslashes before and after a quote
      u"C:\\tab\there\\x.log",
      u"\\\\server\\share\\OCR-M1_1.log",
      u"",
  };
  for (const String& name : names) {
    CommandLine c{editor, {name}};
    const String line = c.toWindowsCommandLine();
    EXPECT_EQ(line.rfind(editor + u" ", 0), 0u) << utf8(line);
    const auto args = security::parseWindowsArguments(line);
    ASSERT_EQ(args.size(), 1u) << utf8(line);
    EXPECT_EQ(args[0], name) << utf8(line);
  }
}

TEST(EditorCommandLine, ArgumentsStaySeparate) {
  CommandLine c{u"C:\\e.exe", {u"a b", u"\"", u"c\\"}};
  EXPECT_EQ(security::parseWindowsArguments(c.toWindowsCommandLine()), (std::vector<String>{u"a b", u"\"", u"c\\"}));
}

}  // namespace
}  // namespace kw
