#pragma once
// A control that stands in step 30 with its record filled as Init fills it
// and a data-access object of the simulated server, so that the transfers
// can be called directly; plus the PLC's names and what the calls did.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/control_world.h"
#include "outside/variant.h"

namespace kw::testing {

inline const String kTemplate = u"M1_OCR_1\\OcrCodeTemplate";
inline const String kSend = u"Ch-1.M1_T_OCR<.mM1_ocr_send1>";
inline const String kRead = u"Ch-1.M1_T_OCR<.mM1_ocr_read1>";
inline const String kOrt = u"OCR.Timer_Timer";

// The PLC text of block b, line l.
inline String plcText(int b, int l) {
  return u"Ch-1.M1_T_OCR<.mM1_ocr_text1_" + decimal(b) + decimal(l) + u">";
}

inline Variant templateOf(std::vector<String> blocks) {
  std::vector<Variant> elements;
  for (auto& b : blocks) elements.push_back(Variant::str(std::move(b)));
  return Variant::array(std::move(elements));
}

struct TransferWorld : ControlWorld {
  OCR& c;
  std::shared_ptr<IDataAccess> dataAccess;

  TransferWorld() : c(create()) {
    c.MaschinenBezeichnung = u"M1";
    c.Nummer = 1;
    c.Daten.AnzahlVariablen = 1;
    ServerVariable& v = c.ServerVariablen(1);
    v.Bezeichnung = u"Data";
    v.LeseName = kTemplate;
    v.MeldeName = kTemplate;
    v.Dimension = 1;
    c.Daten.TimerTimeOut = 12;
    c.Daten.Zustand = 1;
    c.Daten.Schritt = 30;
    c.Daten.Zaehler = 3;
    c.Daten.LogDatei = u16(folder.path()) + u"\\OCR-M1_1.log";
    c.Daten.LogfileLevel = 2;
    c.Daten.LogfileSize = 100;
    dataAccess = world.server().createDataAccess();
  }

  void toPlc() { c.SonderDatenVSXtoPLC(u"All", dataAccess, c.HmiLanguage, kOrt); }
  void fromPlc() { c.SonderDatenPLCtoVSX(dataAccess, c.HmiLanguage, kOrt); }

  VariableStore& plc() { return world.plant().plc; }
  VariableStore& server() { return world.plant().server; }

  // A request of the PLC: send flag false, read request true.
  void request() {
    plc().set(kSend, Variant::boolean(false));
    plc().set(kRead, Variant::boolean(true));
  }
  void offer(const std::vector<String>& six) {
    for (int i = 0; i < 6; ++i) plc().set(plcText(i / 3 + 1, i % 3 + 1), Variant::str(six[static_cast<std::size_t>(i)]));
    plc().set(kSend, Variant::boolean(true));
  }

  // The calls of one kind with their first argument, oldest first: "WriteValue \"name\" i2:0".
  std::vector<std::string> calls(const std::string& name) {
    std::vector<std::string> out;
    for (const auto& r : world.calls().log().history()) {
      if (r.name != name) continue;
      std::string line = r.name;
      for (const auto& a : r.args) line += " " + a;
      out.push_back(line);
    }
    return out;
  }
  // Every server call of the transfers (reads and writes) as trace lines.
  std::vector<std::string> serverCalls() {
    std::vector<std::string> out;
    for (const auto& r : world.calls().log().history()) {
      if (r.name != "ReadValue" && r.name != "WriteValue" && r.name != "ValueWithTimeout-get" &&
          r.name != "ValueWithTimeout-put")
        continue;
      std::string line = r.name;
      for (const auto& a : r.args) line += " " + a;
      out.push_back(line);
    }
    return out;
  }
  std::int64_t writes() { return world.callCount(SimOp::WriteValue); }
  const std::vector<ErrorReportRecord>& reports() { return world.errors().reports(); }
  // The report's location: what follows the last "###" of its text.
  static std::string location(const ErrorReportRecord& r) {
    std::string text = utf8(r.reportText);
    return text.substr(text.rfind("###") + 3);
  }
  std::string logText() { return log().value_or(""); }
};

inline std::string q(const String& name) { return Variant::str(name).describe(); }

// A row of a table of template values, named for the test's name.
struct TemplateCase {
  const char* name;
  Variant value;
};

}  // namespace kw::testing
