#pragma once
// Windows reports a refused connect to libmodbus as a time-out with errno 0
// (its select looks only at writability): a connect of our own tells.
#include <string>

namespace kw::win {

// True when the host refuses a TCP connection to the port within timeoutMs.
bool connectionRefused(const std::string& host, int port, int timeoutMs);

}  // namespace kw::win
