#pragma once
// Runs a parsed scenario against one control in the virtual host, in a
// temporary folder of its own, and reports the first expectation that
// failed.
#include <ostream>
#include <string>

#include "host/scenario_parser.h"

namespace kw::scenario {

// Exit codes of `kw_ocr scenario`.
inline constexpr int kPassed = 0;
inline constexpr int kExpectationFailed = 1;
inline constexpr int kCannotRun = 2;

struct ScenarioOptions {
  bool trace = false;
  std::string timeline;
};
int runScenarioFile(const std::string& file, const ScenarioOptions& options, std::ostream& out, std::ostream& err);

// Reads, parses and runs the file. Messages begin with the file's name as
// given and the line: "FILE:LINE: ...".
int runScenarioFile(const std::string& path, bool trace, std::ostream& out, std::ostream& err);

// Runs commands already parsed; `name` stands in messages for the file.
int runCommands(const std::string& name, const std::vector<Command>& commands, bool trace, std::ostream& out,
                std::ostream& err);

}  // namespace kw::scenario
