#pragma once
// What must hold after every pass of the soak, read from the journal of the
// outside calls, the record and the log file. Each check returns an empty
// text when it holds, else what was wrong.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "control/record.h"
#include "outside/regional.h"
#include "tests/soak/fault_layer.h"

namespace kw::soak {

// The PLC's names for one machine.
struct PlcNames {
  PlcNames(const String& MB, std::int16_t NR);
  String sendFlag, readRequest, state;
  std::array<String, 6> texts;  // block 1 lines 1-3, block 2 lines 1-3
  int textIndex(const String& name) const;  // -1: no text variable
};

// The six lines that a template's two blocks give the PLC.
std::array<String, 6> cutTemplate(const Variant& templ);

// Schritt one of the four steps, Zustand 0..5.
std::string checkRecord(const SchnittstellenDaten& d);

// A send flag cleared and a template written only with the six texts read
// in the same call; a read request cleared only after the six lines of a
// successful template read were written.
std::string checkTransfers(const std::vector<Event>& journal, const PlcNames& names, const RegionalSettings& rs);

// The PLC's state variable equals the control's state after a pass whose
// last access to it was a successful write.
std::string checkStateVariable(const std::vector<Event>& journal, const PlcNames& names, const Variant& plcValue,
                               std::int16_t zustandNeu);

// Every line of the log in the regular format or the reduction's marker
// format; the kinds the control writes only.
std::string checkLogLines(const std::string& bytes, const RegionalSettings& rs);

// The length of the log's last line, line break included.
std::size_t lastLineLength(const std::string& bytes);

}  // namespace kw::soak
