/*
 * Turns the texts of the --plc options into one PlcOptions, or into a reason for refusal.
 * parsePlcOptions first checks which options were given together, then hands each text to its own
 * parser. The parsers write their output only on success, and the combined result is set only once
 * every part has passed.
 */
#include "host/plc_options.h"

#include "modbus/modbus_plc.h"

namespace kw::live {
namespace {

// Decimal digits only, within [min, max].
std::optional<int> whole(std::string_view s, int min, int max) {
  // Six digits keep v at 999999 or less, so the sum below cannot overflow. Leading zeros count as
  // digits: "000502" is 502, but a seventh digit is refused.
  if (s.empty() || s.size() > 6) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v < min || v > max) return std::nullopt;
  return v;
}

}  // namespace

std::optional<std::string> parsePlcAddress(std::string_view text, std::string& host, int& port) {
  constexpr std::string_view scheme = "modbus://";
  const std::string usage = "expected modbus://HOST[:PORT], not '" + std::string(text) + "'";
  if (text.substr(0, scheme.size()) != scheme) return usage;
  std::string_view rest = text.substr(scheme.size());
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  std::string_view name = rest, portText;
  if (!rest.empty() && rest.front() == '[') {
    // An IPv6 address stands in brackets, so that its colons are not a port.
    auto close = rest.find(']');
    if (close == std::string_view::npos) return usage;
    // "[::1]:1502" gives the name "::1" and port 1502; "[::1]" alone keeps the default port, and
    // "[::1]:" is refused.
    name = rest.substr(1, close - 1);
    std::string_view after = rest.substr(close + 1);
    if (!after.empty() && after.front() != ':') return usage;
    if (!after.empty()) portText = after.substr(1);
    if (!after.empty() && portText.empty()) return usage;
  } else if (auto colon = rest.rfind(':'); colon != std::string_view::npos) {
    // The split is at the last colon, so a colon left in the name means an unbracketed IPv6
    // address: "::1" leaves ":" and is refused instead of being read as port 1.
    name = rest.substr(0, colon);
    portText = rest.substr(colon + 1);
    if (portText.empty() || name.find(':') != std::string_view::npos) return usage;
  }
  // A path, query, user part or blank in the name is refused here, before anything tries to
  // resolve it.
  if (name.empty() || name.find_first_of("/?#@ \t") != std::string_view::npos) return usage;
  int p = modbus::kDefaultPort;
  if (!portText.empty()) {
    auto v = whole(portText, 1, 65535);
    if (!v) return "port '" + std::string(portText) + "' is not a number from 1 to 65535";
    p = *v;
  }
  host = std::string(name);
  port = p;
  return std::nullopt;
}

std::optional<std::string> parsePlcUnit(std::string_view text, int& unit) {
  auto v = whole(text, 0, 255);
  // libmodbus takes the units of a serial line and 255, the unit of a TCP
  // server that is no gateway.
  if (!v || (*v > 247 && *v < 255)) return "unit '" + std::string(text) + "' is not a number from 0 to 247 or 255";
  unit = *v;
  return std::nullopt;
}

std::optional<std::string> parsePlcTimeout(std::string_view text, int& ms) {
  auto v = whole(text, 1, modbus::kMaxTimeoutMs);
  if (!v)
    return "time-out '" + std::string(text) + "' is not a number of milliseconds from 1 to " +
           std::to_string(modbus::kMaxTimeoutMs);
  ms = *v;
  return std::nullopt;
}

std::optional<std::string> parsePlcOptions(const PlcArguments& given, std::optional<PlcOptions>& out) {
  // Cleared first, so a refusal does not leave the options of an earlier call behind.
  out.reset();
  if (!given.plc) {
    if (given.map) return std::string("--plc-map needs --plc");
    if (given.unit) return std::string("--plc-unit needs --plc");
    if (given.timeout) return std::string("--plc-timeout needs --plc");
    if (given.allowMissing) return std::string("--plc-allow-missing needs --plc");
    return std::nullopt;
  }
  // Options that were not given keep the defaults of PlcOptions, such as unit 1 and 300 ms.
  PlcOptions o;
  if (auto reason = parsePlcAddress(*given.plc, o.host, o.port)) return "--plc: " + *reason;
  if (!given.map || given.map->empty()) return std::string("--plc needs --plc-map FILE");
  o.mapFile = *given.map;
  if (given.unit)
    if (auto reason = parsePlcUnit(*given.unit, o.unit)) return "--plc-unit: " + *reason;
  if (given.timeout)
    if (auto reason = parsePlcTimeout(*given.timeout, o.timeoutMs)) return "--plc-timeout: " + *reason;
  o.allowMissing = given.allowMissing;
  out = o;
  return std::nullopt;
}

}  // namespace kw::live
