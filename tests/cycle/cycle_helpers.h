#pragma once
// What the cycle's tests look at besides the control: the PLC's state
// variable, the calls on the server in their order, the error reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/control_world.h"

namespace kw::testing {

inline const String kStateVariable = u"Ch-1.M1_T_OCR<.mM1_ocr_zustand1>";
inline const String kTemplate = u"M1_OCR_1\\OcrCodeTemplate";

inline std::int16_t plcState(ControlWorld& w) { return w.world.plant().plc.get(kStateVariable).toI2(); }

// The history reduced to the given names, oldest first.
inline std::vector<std::string> historyOf(const ControlWorld& w, const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& n : w.history())
    if (std::find(names.begin(), names.end(), n) != names.end()) out.push_back(n);
  return out;
}

// Every report that reached the error-message component, as "number@location" texts.
inline std::vector<std::string> reports(ControlWorld& w) {
  std::vector<std::string> out;
  for (const auto& r : w.world.errors().reports()) {
    std::string text = utf8(r.reportText);
    out.push_back(std::to_string(static_cast<long long>(r.number)) + "@" + text.substr(text.rfind("###") + 3));
  }
  return out;
}

// A code template of the right shape on the server, so that the transfers
// of the data exchange find what they expect.
inline void withTemplate(ControlWorld& w) {
  w.world.plant().server.set(kTemplate, Variant::array({Variant::str(u"A"), Variant::str(u"B")}));
}

// Init, then the two ticks of the start wait: the third pass connects.
inline OCR& connected(ControlWorld& w) {
  withTemplate(w);
  OCR& c = w.init();
  w.tick(2);
  return c;
}

}  // namespace kw::testing
