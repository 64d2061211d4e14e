#include "control/ocr.h"
#include "messages/message_lines.h"
#include "support/error_report.h"
#include "transfer/check_var.h"
#include "transfer/plc_names.h"
#include "transfer/progress.h"
#include "transfer/transfer_guard.h"

namespace kw {

namespace {
constexpr std::int32_t kWrongDimension = 1;
constexpr std::int16_t kLogDetail = 2;
constexpr StringView kCrLf = u"\r\n";
}  // namespace

void OCR::SonderDatenVSXtoPLC(const String&, const std::shared_ptr<IDataAccess>& dataAccess,
                              const std::shared_ptr<ILanguageSelector>& hmiLanguage, const String& Ort) {
  ProgressGuard g(env, Ort, u".SonderDatenVSXtoPLC");
  const String& ort = g.ort();
  const String& progress = g.progress();

  auto readTemplate = [&] {
    return transferGuarded(Daten, progress, ort, g.location(), hmiLanguage, [&] {
      ServerVariable& v = ServerVariablen(1);
      v.Wert = deref(dataAccess).getValueWithTimeout(v.LeseName, static_cast<std::int32_t>(Daten.TimerTimeOut));
    });
  };

  if (Daten.Zustand == 1 && Daten.AlleSenden == kTrue) {
    g([&] {
      SetzeKommZeile(timeOfDayText(env) + u" DataVSXtoPLC Init " + ServerVariablen(1).Bezeichnung, timeOfDay(env), 0,
                     kFalse, Daten, ort, hmiLanguage);
    });
    g([&] { g.setProgress(progressToPlc(u'A', ServerVariablen(1))); });
    if (Daten.Zustand == 1) readTemplate();
    if (Daten.Zustand == 1) {
      g([&] {
        const ServerVariable& v = ServerVariablen(1);
        if (CheckVar(v.Wert, v.Dimension, ort, env) == kFalse) {
          g.setProgress(progress + u" wrong dimension");
          raise(kWrongDimension, u"Code template has the wrong dimension");
        }
      });
    }
  }

  String sendName, readName;
  g([&] {
    sendName = plcSendFlagName(MaschinenBezeichnung, Nummer);
    readName = plcReadRequestName(MaschinenBezeichnung, Nummer);
  });
  // A flag that cannot be read is no flag seen: the call ends, and the
  // texts that the PLC may be offering stay untouched.
  bool sendClear = false;
  g([&] { sendClear = globalObject(env).ReadValue(sendName).equalsFalse(); });
  if (!sendClear) return;
  bool requested = false;
  g([&] { requested = globalObject(env).ReadValue(readName).equalsTrue(); });
  if (!requested) return;

  g([&] { g.setProgress(progressToPlc(u'B', ServerVariablen(1))); });
  g([&] { SetzeKommZeile(timeOfDayText(env) + u" " + progress, timeOfDay(env), kLogDetail, kFalse, Daten, ort, hmiLanguage); });
  if (Daten.Zustand != 1) return;

  // Only a template read for this request is cut: an older one would
  // overwrite the PLC's texts while the request stays unserved.
  if (!readTemplate()) return;

  String blocks[2];
  g([&] { g.setProgress(progressToPlc(u'C', ServerVariablen(1))); });
  // Both blocks must be there before anything is written.
  bool shaped = g([&] {
    const Variant& t = ServerVariablen(1).Wert;
    RegionalSettings rs = env.host.regional();
    blocks[0] = t.element(0).toString(rs);
    blocks[1] = t.element(1).toString(rs);
  });
  if (!shaped) return;

  // The request is answered only when all six lines reached the PLC: a
  // line left out would stay stale while the PLC takes the rest as served.
  bool allWritten = true;
  for (std::int32_t e = 0; e <= 1; ++e) {
    String lines[4];  // lines 1 to 3
    std::int16_t l = 1;
    String& rest = blocks[e];
    std::size_t cut;
    while ((cut = rest.find(kCrLf)) != String::npos && l < 3) {
      g([&] { g.setProgress(progressCut(u'D', ServerVariablen(1), e, rest, l)); });
      g([&] {
        lines[l] = trimSpaces(StringView(rest).substr(0, cut));
        rest.erase(0, cut + kCrLf.size());
      });
      ++l;
    }
    g([&] { g.setProgress(progressCut(u'E', ServerVariablen(1), e, rest, l)); });
    g([&] { lines[l] = trimSpaces(rest); });
    for (int k = 1; k <= 3; ++k) {
      allWritten &= g([&] {
        globalObject(env).WriteValue(plcTextName(MaschinenBezeichnung, Nummer, e + 1, k), Variant::str(lines[k]));
      });
    }
  }

  if (allWritten && Daten.Zustand == 1) g([&] { globalObject(env).WriteValue(readName, Variant::i2(0)); });
}

}  // namespace kw
