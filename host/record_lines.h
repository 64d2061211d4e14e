#pragma once
// What a session record says besides the keys: the settings it started
// with, and at its end the expectations on the PLC's variables, the
// server's template and the control's surface.
#include <string>
#include <vector>

#include "host/prompt.h"

namespace kw {
class OCR;
class World;
}  // namespace kw

namespace kw::live {

// `ini KEY "value"` for each setting of section General that a replay takes over;
// LogfilePath stays out, so that a replay writes its log into its own folder.
std::vector<std::string> recordedSettings(const std::string& iniText);

struct EndOptions {
  bool messageLines = true;  // the two message lines (they carry the time as the regional settings write it)
  bool title = true;         // the title (it carries a text of the kit)
};

std::vector<std::string> endExpectations(const World& world, const OCR& control, const EditNames& names,
                                         const String& stateName, const EndOptions& options);

}  // namespace kw::live
