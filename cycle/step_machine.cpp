#include "control/ocr.h"
#include "cycle/display.h"
#include "cycle/status.h"
#include "messages/message_lines.h"
#include "support/error_report.h"

namespace kw {

namespace {

constexpr std::int16_t kNeverLogged = -1;
constexpr std::int16_t kLogged = 0;
constexpr std::int16_t kNoReLookup = 0;

const String kStartWait = u"$$$@Koppelwerk.System.11$$$";
const String kConnecting = u"$$$@Koppelwerk.System.12$$$";
const String kTestWait = u"$$$@Koppelwerk.System.13$$$";
const String kConnected = u"$$$@Koppelwerk.System.14$$$";
const String kConnectionFailed = u"$$$@Koppelwerk.Status.4$$$";

class Pass {
 public:
  explicit Pass(OCR& c) : c_(c), d_(c.Daten), g_(c.env, u"") {}

  void run() {
    g_([&] {
      ort_ = d_.OrtPraefix + u".Timer_Timer";
      g_.setLocation(ort_, u"");
    });
    g_([&] { deref(c_.Timer).setEnabled(false); });
    // Saturates: the counter only grows without bound while Schritt names no
    // step, and an overflow error there would be reported on every tick.
    g_([&] {
      if (d_.Zaehler < 32767) ++d_.Zaehler;
    });
    bool nochmal = false;
    do {
      nochmal = false;
      switch (d_.Schritt) {
        case 10: nochmal = startWait(); break;
        case 20: connect(); break;
        case 30: nochmal = dataExchange(); break;
        case 40: testWait(); break;
        default: break;
      }
      g_([&] { StatusAuswerten(d_, c_.ZustandNeu, c_.ZustandAlt, ort_); });
      g_([&] { Anzeigen(d_, ort_); });
      // A teardown in the display's message processing has released the
      // connection: a second dispatch would build it up again.
    } while (nochmal && d_.Beenden == kFalse);
  }

  // The pass's location, once it has run.
  String takeLocation() { return std::move(ort_); }

 private:
  void kommZeile(const String& text, std::int16_t logLevel) {
    g_([&] { SetzeKommZeile(text, timeOfDay(c_.env), logLevel, kNoReLookup, d_, ort_, c_.HmiLanguage); });
  }

  void countdown(const String& key, std::int32_t remaining) {
    g_([&] {
      const String time = ZeitString(static_cast<double>(remaining), ort_, c_.env);
      String text;
      text.reserve(key.size() + 3 + time.size());
      text.append(key).append(u" : ").append(time);
      SetzeKommZeile(text, timeOfDay(c_.env), kNeverLogged, kNoReLookup, d_, ort_, c_.HmiLanguage);
    });
  }

  bool startWait() {
    g_([&] { d_.Zustand = 0; });
    g_([&] { d_.StationStatus = 0; });
    if (d_.Zaehler <= 2) {
      countdown(kStartWait, 2 - static_cast<std::int32_t>(d_.Zaehler));
      return false;
    }
    kommZeile(kStartWait, kLogged);
    g_([&] { c_.SchrittStart(); });
    g_([&] { d_.Schritt = 20; });
    // The first attempt comes at once, without a countdown.
    g_([&] { d_.Zaehler = d_.TimerNewConnection; });
    return true;
  }

  void connect() {
    g_([&] { d_.Zustand = 2; });
    if (d_.Zaehler < d_.TimerNewConnection) {
      countdown(kConnecting, static_cast<std::int32_t>(d_.TimerNewConnection) - d_.Zaehler);
      return;
    }
    kommZeile(kConnecting, kLogged);
    g_([&] { c_.SchrittNeueVerbindung(ort_); });
    // A reset or a new Init during the attempt's message processing has set
    // the machine back to its start; its state stands, and the pass it asked
    // for runs after this one.
    if (d_.Schritt != 20) return;
    if (d_.Verbunden == 0) {
      g_([&] {
        SetzeFehlerZeile(kConnectionFailed, timeOfDay(c_.env), 4, kLogged, kNoReLookup, d_, ort_, c_.HmiLanguage);
      });
      g_([&] { d_.Schritt = 20; });
      g_([&] { d_.Zaehler = 0; });
    } else {
      g_([&] { d_.Schritt = 30; });
      g_([&] { d_.Zaehler = 0; });
      g_([&] { d_.AlleSenden = kTrue; });
      kommZeile(kConnected, kLogged);
    }
  }

  bool dataExchange() {
    bool ready = false;
    g_([&] { ready = SchrittDaten(d_, c_.HmiLanguage, ort_); });
    if (!ready) {
      g_([&] { d_.Zaehler = 0; });
      g_([&] { d_.Schritt = 40; });
      return true;
    }
    // Each call gets the data-access object as it is now (a reset in an
    // earlier call's message processing has released it) and holds it for
    // the length of the call.
    if (d_.AlleSenden == kTrue) {
      g_([&] {
        std::shared_ptr<IDataAccess> dataAccess = c_.VSX_ObjDataAccess();
        c_.SonderDatenVSXtoPLC(u"All", dataAccess, c_.HmiLanguage, ort_);
      });
      g_([&] { d_.AlleSenden = kFalse; });
    }
    g_([&] {
      std::shared_ptr<IDataAccess> dataAccess = c_.VSX_ObjDataAccess();
      c_.SonderDatenPLCtoVSX(dataAccess, c_.HmiLanguage, ort_);
    });
    g_([&] {
      std::shared_ptr<IDataAccess> dataAccess = c_.VSX_ObjDataAccess();
      c_.SonderDatenVSXtoPLC(u"All", dataAccess, c_.HmiLanguage, ort_);
    });
    g_([&] { d_.Zaehler = 0; });
    return false;
  }

  void testWait() {
    if (d_.Zaehler < d_.TimerTestConnection) {
      countdown(kTestWait, static_cast<std::int32_t>(d_.TimerTestConnection) - d_.Zaehler);
      return;
    }
    g_([&] { d_.Zaehler = 0; });
    g_([&] { d_.Schritt = 30; });
    g_([&] { d_.AlleSenden = kTrue; });
    kommZeile(kConnected, kLogged);
  }

  OCR& c_;
  SchnittstellenDaten& d_;
  Guard g_;
  String ort_;
};

}  // namespace

void OCR::Timer_Timer() {
  // A pass asked for inside a running one (a reset clicked while the pass
  // lets the host process messages) does not nest: it runs once the
  // running pass has ended.
  if (passRunning_) {
    passPending_ = true;
    return;
  }
  passRunning_ = true;
  String ort;
  do {
    passPending_ = false;
    Pass pass(*this);
    pass.run();
    ort = pass.takeLocation();
  } while (passPending_);
  passRunning_ = false;
  if (Daten.Beenden == kFalse) guarded(env, ort, [&] { deref(Timer).setEnabled(true); });
}

}  // namespace kw
