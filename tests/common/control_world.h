#pragma once
// One control in the simulated world, in virtual time, in a folder of its
// own: what most tests of the control start from.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/temp_folder.h"
#include "control/ocr.h"
#include "system/system.h"
#include "sim/sim_world.h"
#include "sim/virtual_host.h"

namespace kw::testing {

struct ControlWorld {
  TempFolder folder;
  VirtualHost host{folder.path()};
  SimWorld world;
  // The tests look at the calls' history.
  CallLog::Reader historyReader = world.calls().log().readHistory();
  ModuleState module;
  Environment env = world.environment(host, module);
  std::unique_ptr<OCR> control;

  OCR& create() {
    if (!control) control = std::make_unique<OCR>(env);
    return *control;
  }
  OCR& init(std::int16_t nummer = 1, const String& name = u"M1") {
    OCR& c = create();
    std::int16_t nr = nummer, current = nummer;
    String mb = name;
    c.Init(nr, current, mb, true);
    return c;
  }
  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) host.advance(1000);
  }
  // Writes the INI file beside the library with the given lines of section General.
  void ini(const std::string& generalLines) {
    os::write(folder.path() + "/KW_OCR.ini", "[General]\r\n" + generalLines);
  }
  std::optional<std::string> log() { return control ? os::read(host.realPath(control->Daten.LogDatei)) : std::nullopt; }
  // The names of the calls on the simulated components, oldest first.
  std::vector<std::string> history() const {
    std::vector<std::string> out;
    for (const auto& r : const_cast<SimWorld&>(world).calls().log().history()) out.push_back(r.name);
    return out;
  }
};

}  // namespace kw::testing
