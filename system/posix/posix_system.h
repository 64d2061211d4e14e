#pragma once
// The POSIX side of the system services (system/system.h) that tests reach
// directly.
#include <string>

#include "outside/host_services.h"
#include "outside/text.h"

namespace kw {

// The regional settings of the process's locale (LC_TIME, LC_NUMERIC), or
// the German ones when the locale is C/POSIX or its formats cannot be
// expressed as Windows pictures.
RegionalSettings systemRegionalSettings();

// Translates a strftime date or time format to a Windows picture; false
// when it uses something a picture cannot say.
bool pictureFromStrftime(const std::string& format, String& picture);

}  // namespace kw
