/*
 * Turns a snapshot of the PLC link into the panel's lines: the address, the state of the link with
 * its timings, then errors, unmapped names and the values of the last pass. It keeps no state.
 */
#include "host/plc_panel.h"

#include <cstdio>

namespace kw::live {
namespace {

std::string shown(const Variant& v) {
  if (v.type() == Variant::Type::I2) return std::to_string(v.rawI2());
  return v.describe();
}

}  // namespace

std::vector<std::string> plcPanelLines(const modbus::LinkStatus& s, std::optional<std::int64_t> passMs) {
  std::vector<std::string> lines;
  lines.push_back("PLC modbus://" + s.address + " unit " + std::to_string(s.unit));
  std::string link;
  if (s.connected) {
    link = "connected";
  } else if (!s.lastError.empty()) {
    link = "not connected: " + s.lastError;
    // Rounded up, so a wait of 1200 ms shows 2 s and the last millisecond still shows 1 s, not 0.
    if (s.retryInMs > 0) link += "; next attempt in " + std::to_string((s.retryInMs + 999) / 1000) + " s (c: now)";
  } else {
    link = "not connected yet";
  }
  if (s.roundTripMs) {
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.1f", *s.roundTripMs);
    link += std::string(", last request ") + ms + " ms";
  }
  if (passMs) {
    link += ", last pass " + std::to_string(*passMs) + " ms";
    if (*passMs > kSlowPassMs) link += " (SLOW: over 1 s)";
  }
  lines.push_back(link);
  // Without a connection the error already stands in the link line, so it gets its own line only
  // while connected.
  if (s.connected && !s.lastError.empty()) lines.push_back("last error: " + s.lastError);
  for (const auto& name : s.unmapped) lines.push_back("no such variable in the map: " + utf8(name));
  for (const auto& r : s.lastPass)
    lines.push_back(utf8(r.name) + " = " + (r.value ? shown(*r.value) : std::string("(failed)")));
  return lines;
}

}  // namespace kw::live
