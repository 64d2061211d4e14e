#include "cycle/status.h"

#include <algorithm>

#include "messages/message_lines.h"
#include "support/error_report.h"

namespace kw {

namespace {

constexpr std::int16_t kLogged = 0;
constexpr std::int16_t kNoReLookup = 0;
const RegionalSettings kUnused;

// The error line for a station status; none for ready and for statuses the
// station does not name.
struct StatusMessage {
  std::int16_t status;
  const char16_t* text;
  std::int16_t number;
};
constexpr StatusMessage kStatusMessages[] = {
    {0, u"$$$@Koppelwerk.Status.50$$$", 50},
    {2, u"$$$@Koppelwerk.Status.52$$$", 52},
    {3, u"$$$@Koppelwerk.Status.53$$$", 53},
    {4, u"$$$@Koppelwerk.Status.54$$$", 54},
};

std::int16_t plcState(std::int16_t zustand, std::int16_t stationStatus) {
  if (zustand == 1 && stationStatus == 1) return 3;
  if (zustand == 0 || zustand > 5) return 0;
  if (zustand == 2) return 1;
  if (zustand == 3) return 4;
  // 50 + a status above 32717 does not fit the PLC's 16 bits: it is held at 32767.
  if (zustand == 4) return static_cast<std::int16_t>(std::min<std::int32_t>(50 + stationStatus, 32767));
  if (zustand == 5) return 5;
  return 2;
}

// Only a text needs the regional settings to become a number, and reading
// them is a call to the system per field: a number does not read them.
std::int16_t toI2(const Variant& value, IHostServices& host) {
  if (value.type() != Variant::Type::String) return value.toI2(kUnused);
  return value.toI2(host.regional());
}

}  // namespace

bool SchrittDaten(SchnittstellenDaten& Daten, const std::shared_ptr<ILanguageSelector>& HmiLanguage, const String&) {
  if (!Daten.env) return false;
  Environment& env = *Daten.env;
  Guard g(env, u"");
  String ort;
  g([&] {
    ort = Daten.OrtPraefix + u".SchrittDaten";
    g.setLocation(ort);
  });

  // A failing status call is no error to report: it is error 20 on the error line.
  bool failed = !silently([&] {
    std::shared_ptr<IVSXStation> station = Daten.VSX_ObjStation;
    String name = Daten.StationName;
    std::int16_t timeout = Daten.TimerTimeOut;
    Variant status = deref(station).ErrorStatus(name, timeout);
    Daten.StationStatus = toI2(status, env.host);
  });

  if (failed) {
    g([&] { Daten.Zustand = 3; });
    g([&] {
      SetzeFehlerZeile(u"$$$@Koppelwerk.Status.20$$$", timeOfDay(env), 20, kLogged, kNoReLookup, Daten, ort,
                       HmiLanguage);
    });
  } else {
    for (const StatusMessage& m : kStatusMessages) {
      if (m.status != Daten.StationStatus) continue;
      g([&] { SetzeFehlerZeile(m.text, timeOfDay(env), m.number, kLogged, kNoReLookup, Daten, ort, HmiLanguage); });
    }
    g([&] { Daten.Zustand = Daten.StationStatus != 1 ? 4 : 1; });
  }

  return Daten.Zustand == 1 && Daten.StationStatus == 1;
}

void StatusAuswerten(SchnittstellenDaten& Daten, std::int16_t& Neu, std::int16_t& Alt, const String& Ort) {
  if (!Daten.env) return;
  Environment& env = *Daten.env;
  Guard g(env, Ort, u".StatusAuswerten");

  // Once the teardown has written 0, a pass that was suspended in message
  // processing and still ends must not give the PLC another state.
  g([&] { Neu = Daten.Beenden == kTrue ? std::int16_t{0} : plcState(Daten.Zustand, Daten.StationStatus); });

  std::int16_t plcCopy = 0;
  g([&] { plcCopy = toI2(globalObject(env).ReadValue(Daten.ZustandVariable), env.host); });

  if (Neu != Alt || Neu != plcCopy) {
    Daten.PlcStateWritten = true;
    g([&] { globalObject(env).WriteValue(Daten.ZustandVariable, Variant::i2(Neu)); });
    g([&] { Alt = Neu; });
  }
}

}  // namespace kw
