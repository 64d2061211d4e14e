#pragma once
// The command line of kw_ocr: its commands, their options and help. A new
// command is one more add...Command in command_line.cpp; a new option of
// `run` one more line in addRunCommand.
#include <ostream>
#include <string>
#include <vector>

namespace kw::cli {

// Exit code 2 and one line on err for arguments that do not fit.
inline constexpr int kBadArguments = 2;

// args: the arguments after the program's name.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kw::cli
