#pragma once
// The PLC panel of the live view when a real PLC is linked: where it is,
// whether the link stands or why not, how long the last request took, and
// what the control read from it in the last pass.
#include <string>
#include <vector>

#include "modbus/link_status.h"

namespace kw::live {

// UTF-8 lines without colour or padding; the view lays them out.
std::vector<std::string> plcPanelLines(const modbus::LinkStatus& status);

}  // namespace kw::live
