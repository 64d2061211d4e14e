#pragma once
// The texts the simulated kit knows without a file: German (1) and English
// (2) for every key the control shows.
#include <string_view>

#include "sim/text_database.h"

namespace kw {

// In the format of sim/text_file.h.
std::string_view defaultTextSource();
TextDatabase defaultTextDatabase();

}  // namespace kw
