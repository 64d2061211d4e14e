// The editor on POSIX: started with fork and exec, no shell, so the log's
// name arrives as one argument whatever it holds, and nothing in it runs.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "system/system.h"
#include "host/loop_host.h"

namespace kw {
namespace {

namespace fs = std::filesystem;

class PosixEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    // A stand-in editor that writes down the arguments it was given, one a line.
    editor = root / "editor.sh";
    std::ofstream(editor) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << (root / "args").string()
                          << "\"\n";
    fs::permissions(editor, fs::perms::owner_all);
    setenv("VISUAL", editor.c_str(), 1);
  }
  void TearDown() override { unsetenv("VISUAL"); }

  // Starts the editor as the log-file button does and waits for it.
  std::vector<std::string> argumentsFor(const String& logName) {
    LoopHost host(root.string(), u"KW_OCR", RegionalSettings::german());
    auto process = host.startProcess(CommandLine{host.textEditor(), {logName}});
    if (!process) return {"<not started>"};
    while (process->wait(100) == IProcess::Wait::TimedOut) {
    }
    std::ifstream in(root / "args");
    std::vector<std::string> args;
    for (std::string line; std::getline(in, line);) args.push_back(line);
    return args;
  }

  testing::TempFolder folder_;
  const fs::path root{folder_.path()};
  fs::path editor;
};

TEST_F(PosixEditor, TheLogNameIsOneArgumentAndNothingInItRuns) {
  const std::string folder = root.string();
  const String names[] = {
      u16(folder) + u"\\my logs\\OCR-Pack line 2_7.log",
      u16(folder) + u"\\OCR-$(touch pwned1)_1.log",
      u16(folder) + u"\\OCR-`touch pwned2`;touch pwned3_1.log",
      u16(folder) + u"\\OCR-'quoted' \"double\" *_1.log",
  };
  for (const String& name : names) {
    SCOPED_TRACE(utf8(name));
    EXPECT_EQ(argumentsFor(name), std::vector<std::string>{os::nativePath(name)});
  }
  for (const char* f : {"pwned1", "pwned2", "pwned3"}) EXPECT_FALSE(fs::exists(root / f)) << f;
}

// A log folder from the INI file that begins with "-" must not reach the
// editor as an option of its own (vi -c runs commands).
TEST_F(PosixEditor, ALogNameThatBeginsWithADashIsNoOption) {
  const String name = u"-c!touch pwned\\OCR-M1_1.log";
  const auto args = argumentsFor(name);
  ASSERT_FALSE(args.empty());
  for (std::size_t i = 0; i + 1 < args.size(); ++i) EXPECT_EQ(args[i], "--") << "an argument before the file";
  EXPECT_NE(args.back().rfind('-', 0), 0u) << "the editor would read " << args.back() << " as an option";
}

}  // namespace
}  // namespace kw
