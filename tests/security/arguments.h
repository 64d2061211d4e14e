#pragma once
// Reads a Windows command line back into its arguments by the documented
// rules of the C runtime's parser (written anew here, not taken from the code
// under test).
#include <vector>

#include "outside/text.h"

namespace kw::security {

// The arguments after the program, which is written without quotes.
std::vector<String> parseWindowsArguments(StringView line);

}  // namespace kw::security
