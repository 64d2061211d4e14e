#pragma once
// The options of `kw_ocr run` that put a real PLC behind the simulated
// server: --plc modbus://HOST[:PORT], --plc-map FILE, --plc-unit N and
// --plc-timeout MS. Plain functions, so that any command-line parser can
// hand them the texts it collected.
#include <optional>
#include <string>
#include <string_view>

namespace kw::live {

// The texts as given; none: the option was not given.
struct PlcArguments {
  std::optional<std::string> plc, map, unit, timeout;
  bool allowMissing = false;  // --plc-allow-missing
};

struct PlcOptions {
  std::string host;
  int port = 502;
  std::string mapFile;
  int unit = 1;
  int timeoutMs = 300;
  // Start even when the map lacks variables that the control will use.
  bool allowMissing = false;
};

// Each returns the reason a value is refused, or nothing.
std::optional<std::string> parsePlcAddress(std::string_view text, std::string& host, int& port);
std::optional<std::string> parsePlcUnit(std::string_view text, int& unit);
std::optional<std::string> parsePlcTimeout(std::string_view text, int& ms);

// All four together: none when no --plc option was given at all (the
// simulated PLC runs); --plc needs --plc-map, and the others need --plc.
// The reason names the option.
std::optional<std::string> parsePlcOptions(const PlcArguments& given, std::optional<PlcOptions>& out);

}  // namespace kw::live
