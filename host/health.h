#pragma once
// The health line of the live view: which settings are in use, where the
// log goes, and whether the control's last writes to its log and its INI
// file succeeded; a failure in red with the system's reason.
#include <string>
#include <vector>

#include "host/watched_host.h"

namespace kw::live {

struct Health {
  std::string settings;  // the INI file in use, or empty for the stand-in settings
  std::string encoding;  // the form the control read it in, once it has
  std::string logFile;   // the full name of the log
  WriteOutcome log, ini;
  std::vector<std::string> web;  // the page's addresses
};

// Two rows, each ending with '\n'.
std::string healthRows(const Health& h, bool ansi, int columns);

// What is wrong with the folder a log would be written to, or empty when it can be written.
std::string folderProblem(const std::string& folder);

}  // namespace kw::live
