#include "control/ocr.h"
#include "support/error_report.h"

namespace kw {

namespace {
// A form designer closing a form must neither reach nor start the plant's
// server; a control that has given the PLC a state must take it back, in
// whatever mode its container is now.
bool reachesServer(const OCR& c) { return c.AmbientUserMode || c.Daten.PlcStateWritten; }

// Steps 1 to 3: a failure here goes to the caller.
void stopAndWriteZero(OCR& c) {
  c.Daten.Beenden = kTrue;
  // No test tick may write to the PLC after the state 0.
  c.stopTestMode();
  deref(c.Timer).setEnabled(false);
  if (reachesServer(c)) globalObject(c.env).WriteValue(c.Daten.ZustandVariable, Variant::i2(0));
}
}  // namespace

void OCR::releaseConnection() noexcept {
  silently([&] {
    if (Daten.Verbunden != kTrue) return;
    for (std::int32_t i = 1; reachesServer(*this) && i <= Daten.AnzahlVariablen; ++i)
      silently([&] { deref(dataAccess_).RemoveVariable(ServerVariablen(i).MeldeName); });
    silently([&] { Daten.VSX_ObjServer.reset(); });
    silently([&] { setVSX_ObjDataAccess(nullptr); });
    silently([&] { Daten.VSX_ObjStation.reset(); });
  });
  Daten.Verbunden = kFalse;
}

void OCR::UserControl_Terminate() noexcept {
  // Reached on destruction: a failure of the PLC write (no server installed,
  // no name before Init) is reported and the connection is still released,
  // so that no server object outlives the control.
  Guard g(env, u"");
  g([&] { g.setLocation(Daten.OrtPraefix + u".UserControl_Terminate"); });
  g([&] { stopAndWriteZero(*this); });
  releaseConnection();
}

void OCR::Terminate(bool&) {
  Guard g(env, u"");
  g([&] { g.setLocation(Daten.OrtPraefix + u".Terminate"); });
  // A failure in the first steps ends this run of the teardown, reported
  // with the location text of Terminate.
  g([&] {
    stopAndWriteZero(*this);
    releaseConnection();
  });
}

}  // namespace kw
