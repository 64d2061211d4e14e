// The editor's command line: the log file's name reaches the started program
// as exactly one argument, whatever blanks, quotes or backslashes it holds.
// The Windows form is read back here by the documented rules of the C
// runtime's argument parser, written anew for the test.
#include <gtest/gtest.h>

#include <vector>

#include "outside/host_services.h"

namespace kw {
namespace {

// Arguments after the program, by the rules of CommandLineToArgvW: blanks
// and tabs separate; 2n backslashes and a quote give n backslashes and open
// or close quoting; 2n+1 backslashes and a quote give n backslashes and a
// quote; other backslashes are themselves.
std::vector<String> parseArguments(StringView line) {
  std::vector<String> args;
  std::size_t i = 0;
  // The program: up to the first blank (it is written without quotes).
  while (i < line.size() && line[i] != u' ' && line[i] != u'\t') ++i;
  for (;;) {
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
    if (i >= line.size()) break;
    String arg;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != u' ' && line[i] != u'\t'))) {
      std::size_t slashes = 0;
      while (i < line.size() && line[i] == u'\\') ++slashes, ++i;
      if (i < line.size() && line[i] == u'"') {
        arg.append(slashes / 2, u'\\');
        if (slashes % 2) arg += u'"';
        else quoted = !quoted;
        ++i;
      } else {
        arg.append(slashes, u'\\');
        if (i < line.size() && (quoted || (line[i] != u' ' && line[i] != u'\t'))) arg += line[i++];
      }
    }
    args.push_back(arg);
  }
  return args;
}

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
    const auto args = parseArguments(line);
    ASSERT_EQ(args.size(), 1u) << utf8(line);
    EXPECT_EQ(args[0], name) << utf8(line);
  }
}

TEST(EditorCommandLine, ArgumentsStaySeparate) {
  CommandLine c{u"C:\\e.exe", {u"a b", u"\"", u"c\\"}};
  EXPECT_EQ(parseArguments(c.toWindowsCommandLine()), (std::vector<String>{u"a b", u"\"", u"c\\"}));
}

}  // namespace
}  // namespace kw
