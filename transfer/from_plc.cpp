#include "control/ocr.h"
#include "messages/message_lines.h"
#include "support/error_report.h"
#include "transfer/plc_names.h"
#include "transfer/progress.h"
#include "transfer/transfer_guard.h"

namespace kw {

namespace {
constexpr std::int16_t kLogDetail = 2;
}  // namespace

void OCR::SonderDatenPLCtoVSX(const std::shared_ptr<IDataAccess>& dataAccess,
                              const std::shared_ptr<ILanguageSelector>& hmiLanguage, const String& Ort) {
  ProgressGuard g(env, Ort, u".SonderDatenPLCtoVSX");
  const String& ort = g.ort();
  const String& progress = g.progress();

  if (Daten.Zustand != 1) return;

  String sendName;
  g([&] { sendName = plcSendFlagName(MaschinenBezeichnung, Nummer); });
  // Only the Boolean true counts; a flag that cannot be read is not set.
  bool offered = false;
  g([&] { offered = globalObject(env).ReadValue(sendName).equalsTrue(); });
  if (!offered) return;

  g([&] { g.setProgress(progressFromPlcRequest(ServerVariablen(1))); });
  g([&] { SetzeKommZeile(timeOfDayText(env) + u" " + progress, timeOfDay(env), kLogDetail, kFalse, Daten, ort, hmiLanguage); });

  // A reset may run in here; Zustand then is no longer 1.
  g([&] { env.host.processMessages(); });

  if (Daten.Zustand != 1) return;

  // The template goes to the server only when all six texts were read in
  // this call; otherwise the send flag stays set and the next call tries again.
  String blocks[2];
  RegionalSettings rs;
  g([&] { rs = env.host.regional(); });
  for (std::int32_t e = 0; e <= 1; ++e) {
    for (int l = 1; l <= 3; ++l) {
      bool read = g([&] {
        String line = globalObject(env).ReadValue(plcTextName(MaschinenBezeichnung, Nummer, e + 1, l)).toString(rs);
        blocks[e] += line;
        if (l < 3) blocks[e] += u"\r\n";
      });
      if (!read) return;
    }
  }

  // The joined blocks replace elements 0 and 1 of the held template, and
  // only when both are there: a template without them is not written back.
  bool stored = g([&] {
    Variant joined = ServerVariablen(1).Wert;
    joined.element(0) = Variant::str(blocks[0]);
    joined.element(1) = Variant::str(blocks[1]);
    ServerVariablen(1).Wert = std::move(joined);
  });
  if (!stored) return;

  g([&] { g.setProgress(progressFromPlcWrite(ServerVariablen(1))); });
  bool written = transferGuarded(Daten, progress, ort, g.location(), hmiLanguage, [&] {
    ServerVariable& v = ServerVariablen(1);
    String name = v.LeseName;
    std::int16_t timeout = Daten.TimerTimeOut;
    deref(dataAccess).putValueWithTimeout(name, timeout, v.Wert);
  });

  if (written && Daten.Zustand == 1) g([&] { globalObject(env).WriteValue(sendName, Variant::i2(0)); });
}

}  // namespace kw
