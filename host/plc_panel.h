#pragma once
// The PLC panel of the live view when a real PLC is linked: where it is,
// whether the link stands or why not, how long the last request took, and
// what the control read from it in the last pass.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "modbus/link_status.h"

namespace kw::live {

// A pass of the control that took longer is marked slow.
inline constexpr std::int64_t kSlowPassMs = 1000;

// UTF-8 lines without colour or padding; the view lays them out. passMs:
// how long the control's last pass took, when one ran.
std::vector<std::string> plcPanelLines(const modbus::LinkStatus& status, std::optional<std::int64_t> passMs = {});

}  // namespace kw::live
