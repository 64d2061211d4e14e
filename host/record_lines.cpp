/*
 * Writes a session's start settings and its end state as scenario command lines that the scenario
 * parser can read back. recordedSettings picks a fixed list of keys out of the INI text;
 * endExpectations reads the PLC's variables, the server's template and the control's surface and
 * writes an expect line for each. The lines come out in the order in which the code pushes them.
 */
#include "host/record_lines.h"

#include <array>

#include "control/ocr.h"
#include "host/scenario_files.h"
#include "host/world.h"

namespace kw::live {

namespace {

constexpr std::array<const char16_t*, 6> kRecordedKeys = {u"LogfileSize",        u"LogfileLevel",
                                                          u"TimerNewConnection", u"TimerTestConnection",
                                                          u"TimerTimeOut",       u"TestModeActive"};

// A surface property's value as `expect surface` writes it: numbers and Booleans bare.
std::string bareValue(const Variant& v) {
  switch (v.type()) {
    // A bare number is enough because the parser reads surface expectations with 32-bit room:
    // 16777215 is accepted there without an i4: prefix.
    case Variant::Type::I4: return std::to_string(v.rawI4());
    case Variant::Type::Bool: return v.rawBool() ? "true" : "false";
    default: return scenario::formatValue(v);
  }
}

}  // namespace

std::vector<std::string> recordedSettings(const std::string& iniText) {
  std::vector<std::string> lines;
  String text = u16(iniText);
  // A key that the text lacks gives no line, while a key with nothing after its equals sign gives
  // an ini line with the value "".
  for (const char16_t* key : kRecordedKeys)
    if (auto v = scenario::iniGet(text, u"General", key)) lines.push_back("ini " + utf8(key) + " " + scenario::quote(*v));
  return lines;
}

std::vector<std::string> endExpectations(const World& world, const OCR& control, const EditNames& names,
                                         const String& stateName, const EndOptions& options) {
  std::vector<std::string> lines;
  auto plc = [&](const String& name) {
    // The name must be quoted: the parser takes the variable of expect plc only as a string.
    lines.push_back("expect plc " + scenario::quote(name) + " " + scenario::formatValue(world.plc(name)));
  };
  plc(stateName);
  plc(names.sendFlag);
  plc(names.readRequest);
  for (const auto& n : names.texts) plc(n);
  lines.push_back("expect server " + scenario::quote(names.templateName) + " " +
                  scenario::formatValue(world.serverVariable(names.templateName)));
  const Surface& s = control.surface;
  auto surface = [&](const char* property, const Variant& v) {
    lines.push_back(std::string("expect surface ") + property + " " + bareValue(v));
  };
  if (options.messageLines) {
    surface("KommText.TextOff", Variant::str(s.KommText.TextOff()));
    surface("FehlerText.TextOff", Variant::str(s.FehlerText.TextOff()));
  }
  if (options.title) surface("Ueberschrift.Text", Variant::str(s.Ueberschrift.headerText()));
  surface("ShapeKomm.FillColor", Variant::i4(s.ShapeKomm.FillColor()));
  surface("CommandLogFile.BackColor", Variant::i4(s.CommandLogFile.BackColor()));
  surface("CommandReset.Enabled", Variant::boolean(s.CommandReset.enabled()));
  surface("CommandLevel.Caption", Variant::str(s.CommandLevel.Caption()));
  surface("CommandTest.Visible", Variant::boolean(s.CommandTest.visible()));
  // A control without a timer is recorded as false, like one whose timer is stopped; the pointer
  // is tested first so that a null one is not followed.
  surface("Timer.Enabled", Variant::boolean(control.Timer && control.Timer->enabled()));
  return lines;
}

}  // namespace kw::live
