// Outside input on its way through Init: a hostile machine name cannot move
// the log out of its folder or forge a line in it, and an INI file in a
// folder with blanks, naming a log folder with blanks, is read, written and
// handed to the editor whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include "common/temp_folder.h"
#include "control/ocr.h"
#include "system/system.h"
#include "sim/sim_error_messages.h"
#include "sim/sim_language_kit.h"
#include "sim/sim_variable_server.h"
#include "sim/virtual_host.h"
#include "tests/security/arguments.h"

namespace kw {
namespace {

namespace fs = std::filesystem;

// A control in the virtual host whose library lies in `module`.
struct Hosted {
  explicit Hosted(const fs::path& module)
      : host(module.string()), env{host, server, kit, errors, state}, ocr(std::make_unique<OCR>(env)) {}
  ~Hosted() { ocr.reset(); }
  void init(String mb, std::int16_t nr = 1) {
    std::int16_t akt = 1;
    ocr->Init(nr, akt, mb, true);
  }
  VirtualHost host;
  SimVariableServer server;
  SimLanguageKit kit;
  SimErrorMessages errors;
  ModuleState state;
  Environment env;
  std::unique_ptr<OCR> ocr;
};

class InitInputs : public ::testing::Test {
 protected:
  // Every file below root, as paths relative to it.
  std::vector<std::string> filesBelowRoot() const {
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root).string());
    return out;
  }

  testing::TempFolder folder_;
  const fs::path root{folder_.path()};
};

// A regular line or the reduction's marker line; nothing else.
bool inLineFormat(const std::string& line) {
  static const std::regex regular(R"(^[TSKE]; \d\d:\d\d:\d{4}; \d\d:\d\d:\d\d; [^\r\n]*$)");
  return std::regex_match(line, regular);
}

std::vector<std::string> logLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    auto end = bytes.find("\r\n", pos);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

TEST_F(InitInputs, HostileMachineNamesKeepTheLogInItsFolder) {
  const String names[] = {u"..", u"..\\..\\evil", u"../../evil", u"M1\" & del *.* & \"", u"Pack line 2",
                          u"C:evil", u"\\\\server\\share", u"a|b<c>d*e?f", u""};
  int n = 0;
  for (const String& mb : names) {
    SCOPED_TRACE(utf8(mb));
    const fs::path module = root / ("module" + std::to_string(++n));
    fs::create_directories(module);
    {
      Hosted h(module);
      h.init(mb);
      h.host.advance(3000);
      const String logName = h.ocr->Daten.LogDatei;
      EXPECT_EQ(logName.rfind(u16(module.string()) + u"\\OCR-", 0), 0u) << utf8(logName);
      const std::string real = h.host.realPath(logName);
      EXPECT_EQ(fs::path(real).parent_path(), module);
      EXPECT_TRUE(fs::exists(real));
      // The names on the PLC keep the machine name as passed: the PLC knows its variables by them.
      EXPECT_EQ(h.ocr->Daten.ZustandVariable, u"Ch-1." + mb + u"_T_OCR<.m" + mb + u"_ocr_zustand1>");
    }
    for (const auto& f : filesBelowRoot())
      EXPECT_EQ(f.rfind("module", 0), 0u) << "a file outside the module folders: " << f;
  }
}

TEST_F(InitInputs, LineBreaksInOutsideTextsCannotForgeLogLines) {
  Hosted h(root);
  h.host.privateProfile().writeString(u"General", u"LogfileLevel", u"2", h.ocr->iniFile());
  // A kit text and a machine name with line breaks, both of which reach the log.
  h.kit.setText(1, u"@Koppelwerk.System.11", u"Start\r\nE; 01:01:2024; 08:00:00; #99: forged");
  h.init(u"M1\r\nE; 01:01:2024; 08:00:00; #98: forged");
  h.host.advance(3000);
  auto bytes = os::read(h.host.realPath(h.ocr->Daten.LogDatei));
  ASSERT_TRUE(bytes);
  ASSERT_NE(bytes->find("forged"), std::string::npos) << "both texts reach the log:\n" << *bytes;
  for (const auto& line : logLines(*bytes)) {
    EXPECT_TRUE(inLineFormat(line)) << "log line: " << line;
    const bool forged = line.size() > 28 && (line.compare(25, 3, "#98") == 0 || line.compare(25, 3, "#99") == 0);
    EXPECT_FALSE(forged) << "a line of its own from an outside text: " << line;
  }
}

TEST_F(InitInputs, IniAndLogFoldersWithBlanksWork) {
  const fs::path module = root / "Program Files" / "KW OCR";
  const fs::path logs = root / "my logs" / "line 2";
  fs::create_directories(module);
  fs::create_directories(logs);
  Hosted h(module);
  const String ini = h.ocr->iniFile();
  EXPECT_EQ(h.host.realPath(ini), (module / "KW_OCR.ini").string());
  h.host.privateProfile().writeString(u"General", u"LogfilePath", u16(logs.string()), ini);
  h.host.privateProfile().writeString(u"General", u"LogfileLevel", u"1", ini);
  h.init(u"Pack line 2", 7);

  EXPECT_EQ(h.ocr->Daten.LogfileLevel, 1);
  EXPECT_EQ(h.ocr->Daten.LogDatei, u16(logs.string()) + u"\\OCR-Pack line 2_7.log");
  EXPECT_TRUE(fs::exists(logs / "OCR-Pack line 2_7.log"));

  // The level button writes the same INI file back.
  h.ocr->CommandLevel_Click();
  EXPECT_EQ(h.host.privateProfile().getString(u"General", u"LogfileLevel", u"", 255, ini), u"2");
  EXPECT_EQ(filesBelowRoot().size(), 2u);

  // The editor gets the log's name as one argument, also in the Windows form.
  h.ocr->CommandLogFile_Click();
  ASSERT_EQ(h.host.startedCommands().size(), 1u);
  const CommandLine& started = h.host.startedCommands().back();
  EXPECT_EQ(started.arguments, std::vector<String>{h.ocr->Daten.LogDatei});
  EXPECT_EQ(security::parseWindowsArguments(started.toWindowsCommandLine()),
            std::vector<String>{h.ocr->Daten.LogDatei});
}

}  // namespace
}  // namespace kw
