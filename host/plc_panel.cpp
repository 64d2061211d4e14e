#include "host/plc_panel.h"

#include <cstdio>

namespace kw::live {
namespace {

std::string shown(const Variant& v) {
  if (v.type() == Variant::Type::I2) return std::to_string(v.rawI2());
  return v.describe();
}

}  // namespace

std::vector<std::string> plcPanelLines(const modbus::LinkStatus& s) {
  std::vector<std::string> lines;
  lines.push_back("PLC modbus://" + s.address + " unit " + std::to_string(s.unit));
  std::string link;
  if (s.connected) {
    link = "connected";
  } else if (!s.lastError.empty()) {
    link = "not connected: " + s.lastError;
    if (s.retryInMs > 0) link += "; next attempt in " + std::to_string((s.retryInMs + 999) / 1000) + " s";
  } else {
    link = "not connected yet";
  }
  if (s.roundTripMs) {
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.1f", *s.roundTripMs);
    link += std::string(", last request ") + ms + " ms";
  }
  lines.push_back(link);
  if (s.connected && !s.lastError.empty()) lines.push_back("last error: " + s.lastError);
  for (const auto& r : s.lastPass)
    lines.push_back(utf8(r.name) + " = " + (r.value ? shown(*r.value) : std::string("(failed)")));
  return lines;
}

}  // namespace kw::live
