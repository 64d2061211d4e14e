/*
 * Handles the service buttons of the panel: stepping the log level, opening the log in an editor
 * and resetting the control. Each click runs as a row of guarded steps under a location built from
 * the record's prefix. The reset puts the record back to its starting values before it releases
 * the connection and runs a timer pass.
 */
#include "control/ocr.h"
#include "messages/log_writer.h"
#include "support/error_report.h"
#include "support/ini.h"

namespace kw {

namespace {
constexpr std::int16_t kHighestLevel = 2;
constexpr std::int32_t kEditorPollMs = 100;
}  // namespace

void OCR::CommandLevel_Click() {
  Guard g(env, u"");
  g([&] { g.setLocation(Daten.OrtPraefix + u".CommandLevel_Click"); });
  // Counted in 32 bits so that the highest 16-bit level also goes to 0.
  g([&] {
    std::int32_t level = static_cast<std::int32_t>(Daten.LogfileLevel) + 1;
    Daten.LogfileLevel = level > kHighestLevel ? std::int16_t{0} : static_cast<std::int16_t>(level);
  });
  g([&] { surface.CommandLevel.setCaption(decimal(Daten.LogfileLevel)); });
  g([&] { SaveIni(Variant::i2(Daten.LogfileLevel), u"General", u"LogfileLevel", iniFile(), kFalse, env); });
}

void OCR::CommandLogFile_Click() {
  Guard g(env, u"");
  g([&] { g.setLocation(Daten.OrtPraefix + u".CommandLogFile_Click"); });
  g([&] { surface.CommandLogFile.setBackColor(kLightGrey); });
  // The name travels as one argument, so that a name with blanks opens the right file.
  g([&] { StarteUndWarte(CommandLine{env.host.textEditor(), {Daten.LogDatei}}); });
}

void OCR::StarteUndWarte(const CommandLine& befehl) {
  std::unique_ptr<IProcess> process = env.host.startProcess(befehl);
  if (!process) return;
  IProcess::Wait result;
  do {
    // Waits in short slices and handles the host's messages between them, so the panel still
    // responds while the editor is open; other handlers may run before this returns.
    result = process->wait(kEditorPollMs);
    env.host.processMessages();
  } while (result == IProcess::Wait::TimedOut);
}

void OCR::CommandReset_Click() {
  Guard g(env, u"");
  g([&] { g.setLocation(Daten.OrtPraefix + u".CommandReset_Click"); });
  g([&] { surface.CommandReset.setEnabled(false); });
  // Stopped before the state below is rewritten.
  g([&] { deref(Timer).setEnabled(false); });
  g([&] { Daten.Zustand = 0; });
  g([&] { Daten.StationStatus = 0; });
  g([&] { ZustandAlt = -1; });
  g([&] { Daten.Schritt = 10; });
  g([&] { Daten.Zaehler = 0; });
  g([&] { Daten.AlleSenden = kFalse; });
  g([&] { surface.CommandLogFile.setBackColor(kLightGrey); });
  g([&] { SchreibeLog(u"Reset", u"S", 0, Daten); });
  releaseConnection();
  // Called directly, so the first pass after the reset belongs to this click.
  g([&] { Timer_Timer(); });
}

}  // namespace kw
