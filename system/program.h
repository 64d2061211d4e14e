#pragma once
// The program's own entry: the system's main (system/posix/posix_main.cpp,
// system/windows/main.cpp) calls it with the command line's arguments in
// UTF-8, without the program's name, and returns what it returns.
#include <string>
#include <vector>

namespace kw {

int programMain(const std::vector<std::string>& arguments);

}  // namespace kw
