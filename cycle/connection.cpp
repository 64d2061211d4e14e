#include "control/ocr.h"
#include "messages/log_writer.h"
#include "support/error_report.h"

namespace kw {

void OCR::SchrittStart() {
  Guard g(env, u"");
  String ort;
  g([&] {
    ort = Daten.OrtPraefix + u".SchrittStart";
    g.setLocation(ort);
  });
  g([&] { SchreibeLog(ort, u"S", 0, Daten); });
  g([&] { surface.CommandReset.setEnabled(true); });
  // The status evaluation at the end of this pass writes the PLC state anew.
  g([&] { ZustandAlt = -1; });
}

void OCR::SchrittNeueVerbindung(const String& Ort) {
  Guard g(env, u"");
  g([&] { g.setLocation(Ort + u".SchrittNeueVerbindung"); });
  g([&] { Daten.Verbunden = kTrue; });

  // A failed attempt is no error to report: the first failure ends it, and
  // the step machine shows it as error 4.
  auto attempt = [&](auto&& statement) {
    try {
      statement();
    } catch (...) {
      Daten.Verbunden = kFalse;
      silently([&] { env.host.processMessages(); });
    }
  };
  auto processMessages = [&] { attempt([&] { env.host.processMessages(); }); };
  auto going = [&] { return Daten.Verbunden == kTrue; };

  attempt([&] { Daten.VSX_ObjServer = env.server.createServer(); });
  processMessages();

  if (going()) {
    attempt([&] { Daten.VSX_ObjStation = env.server.createStation(); });
    processMessages();
    if (going()) {
      // Held for the call: a reset in the message processing may release the record's reference.
      attempt([&] {
        std::shared_ptr<IVSXStation> station = Daten.VSX_ObjStation;
        deref(station).Start();
      });
      processMessages();
    }
  }

  if (going()) {
    attempt([&] { setVSX_ObjDataAccess(env.server.createDataAccess()); });
    processMessages();
    if (going()) {
      attempt([&] {
        std::shared_ptr<IDataAccess> dataAccess = VSX_ObjDataAccess();
        deref(dataAccess).Connect();
      });
      processMessages();
      for (std::int32_t i = 1; i <= Daten.AnzahlVariablen; ++i) {
        if (!going()) continue;
        attempt([&] {
          std::shared_ptr<IDataAccess> dataAccess = VSX_ObjDataAccess();
          deref(dataAccess).AddVariable(ServerVariablen(i).MeldeName);
        });
        processMessages();
      }
    }
  }

  Daten.Zustand = going() ? 1 : 3;
}

}  // namespace kw
