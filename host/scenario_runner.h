#pragma once
// Runs a parsed scenario against one control in the virtual host, in a
// temporary folder of its own, and reports the first expectation that
// failed.
#include <cstdint>
#include <ostream>
#include <string>

#include "host/scenario_parser.h"
#include "sim/bounded_file.h"

namespace kw::scenario {

// Exit codes of `kw_ocr scenario`.
inline constexpr int kPassed = 0;
inline constexpr int kExpectationFailed = 1;
inline constexpr int kCannotRun = 2;

// A scenario file is read whole before anything runs; a larger one is refused.
inline constexpr std::uint64_t kScenarioFileLimit = 4 * kMiB;

struct ScenarioOptions {
  bool trace = false;     // every outside call on `out`, one a line
  std::string timeline;   // not empty: the SVG picture of the run goes to this file
};

// Reads, parses and runs the file. Messages begin with the file's name as
// given and the line: "FILE:LINE: ...".
int runScenarioFile(const std::string& file, const ScenarioOptions& options, std::ostream& out, std::ostream& err);

// Runs commands already parsed; `name` stands in messages for the file.
int runCommands(const std::string& name, const std::vector<Command>& commands, const ScenarioOptions& options,
                std::ostream& out, std::ostream& err);

}  // namespace kw::scenario
