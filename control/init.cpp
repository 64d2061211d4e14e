/*
 * Brings a control to its working state: settings from the INI file, then identity, names and the
 * variable table, then report and log data, and at last a first pass of the timer handler. Steps
 * run in separate guard calls, so a failing one is reported and those after it still run, with its
 * field keeping the old value. The order matters, because the names are built from the machine
 * name, number and log folder stored before them.
 */
#include "control/names.h"
#include "control/ocr.h"
#include "messages/log_writer.h"
#include "support/error_report.h"
#include "support/ini.h"

namespace kw {

namespace {
const String kSection = u"General";
// Neither an outside path lookup nor a message box for a missing entry.
constexpr std::int16_t kNoPath = 0;
constexpr std::int16_t kNoMessage = 0;
}  // namespace

void OCR::Init(std::int16_t& nummer, std::int16_t& aktuelleMaschine, String& maschinenBezeichnung, bool) {
  Guard g(env, u"");
  g([&] { g.setLocation(Daten.OrtPraefix + u".InitLet "); });

  auto readInteger = [&](const String& key) {
    return LoadIniInteger(kSection, key, iniFile(), kNoPath, kNoMessage, env);
  };

  g([&] { Daten.LogfilePath = LoadIniString(kSection, u"LogfilePath", iniFile(), kNoPath, kNoMessage, env); });
  g([&] {
    if (Daten.LogfilePath.empty()) Daten.LogfilePath = env.host.moduleFolder();
  });
  g([&] {
    std::int16_t size = readInteger(u"LogfileSize");
    // Zero counts as unset here, so 0 and -5 both give 100; the level and timer entries below
    // replace only negative values, and a 0 there stays 0.
    Daten.LogfileSize = size <= 0 ? 100 : size;
  });
  g([&] {
    std::int16_t level = readInteger(u"LogfileLevel");
    Daten.LogfileLevel = level < 0 ? std::int16_t{0} : level;
  });
  g([&] { surface.CommandLevel.setCaption(decimal(Daten.LogfileLevel)); });
  g([&] {
    std::int16_t ticks = readInteger(u"TimerNewConnection");
    Daten.TimerNewConnection = ticks < 0 ? std::int16_t{300} : ticks;
  });
  g([&] {
    std::int16_t ticks = readInteger(u"TimerTestConnection");
    Daten.TimerTestConnection = ticks < 0 ? std::int16_t{10} : ticks;
  });
  g([&] {
    std::int16_t ticks = readInteger(u"TimerTimeOut");
    Daten.TimerTimeOut = ticks < 0 ? std::int16_t{12} : ticks;
  });
  g([&] {
    TestModeActive = LoadIniBoolean(kSection, u"TestModeActive", iniFile(), kNoPath, kNoMessage, env) ? kTrue : kFalse;
  });
  g([&] { surface.CommandTest.setVisible(TestModeActive == kTrue); });
  // Needs no guard call, as stopTestMode is noexcept. A repeated Init that switches the mode off
  // ends a test still running.
  if (TestModeActive != kTrue) stopTestMode();

  g([&] { Daten.ObjShapeKomm = &surface.ShapeKomm; });
  g([&] { Daten.ObjKommText = &surface.KommText; });
  g([&] { Daten.ObjFehlerText = &surface.FehlerText; });
  g([&] { Daten.ObjCommandLogFile = &surface.CommandLogFile; });

  g([&] { AktuelleMaschine = aktuelleMaschine; });
  g([&] { MaschinenBezeichnung = maschinenBezeichnung; });
  g([&] { Nummer = nummer; });
  g([&] { Initialisiert = kTrue; });

  // Machine M1 with number 1 gives station M1_OCR_1, and the table entry below then takes
  // M1_OCR_1\OcrCodeTemplate for both its names.
  g([&] { Daten.StationName = stationName(MaschinenBezeichnung, Nummer); });
  g([&] { Daten.AnzahlVariablen = 1; });
  g([&] {
    ServerVariable& entry = ServerVariablen(1);
    entry.Bezeichnung = u"Data";
    entry.Dimension = 1;
    entry.LeseName = templateVariableName(Daten.StationName);
    entry.MeldeName = entry.LeseName;
  });
  g([&] { Daten.ZustandVariable = plcVariableName(MaschinenBezeichnung, u"_ocr_zustand", Nummer); });
  // The title lives in the module-wide state, so with several controls the one initialised last
  // sets it for all.
  g([&] { env.module.reportTitle = reportTitle(Nummer); });
  g([&] { Daten.LogDatei = logFileName(Daten.LogfilePath, Daten.OrtPraefix, MaschinenBezeichnung, Nummer); });
  g([&] { env.module.reportFlag = kTrue; });
  g([&] { env.module.reportNumber = 0x80FF; });

  auto logLine = [&](const String& text) { SchreibeLog(text, u"T", 0, Daten); };
  logLine(u"");
  logLine(u"######################## START #########################");
  logLine(Daten.StationName);
  for (std::int32_t i = 1; i <= Daten.AnzahlVariablen; ++i) {
    g([&] {
      const ServerVariable& entry = ServerVariablen(i);
      logLine(entry.Bezeichnung);
      logLine(decimal(entry.Dimension));
      logLine(entry.LeseName);
      logLine(entry.MeldeName);
    });
  }
  logLine(u"");

  // Halves go to the even neighbour; beyond 32 bits is error 6 and Hoehe keeps its value.
  g([&] { Daten.Hoehe = Variant::r8(static_cast<double>(surface.height())).toI4(); });

  g([&] {
    std::int32_t language = deref(HmiLanguage).CurrentLanguage().toI4(env.host.regional());
    HmiLanguage_LanguageChange(language);
  });

  g([&] { Daten.Schritt = 10; });
  g([&] { Daten.Zaehler = 0; });
  // Runs the first pass at once, so step and counter must be set before it. A teardown leaves
  // Beenden at kTrue, and then this pass is skipped.
  g([&] {
    if (Daten.Beenden == kFalse) Timer_Timer();
  });
}

}  // namespace kw
