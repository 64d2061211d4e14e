#pragma once
// Windows-1252, the ANSI code page of a German or English Windows system,
// which the simulated host uses for its files.
#include <string>

#include "outside/text.h"

namespace kw {

// Characters without a place in the code page become '?'.
std::string toWindows1252(StringView text);
String fromWindows1252(const std::string& bytes);

}  // namespace kw
