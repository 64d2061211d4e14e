#include "control/ocr.h"
#include "outside/regional.h"
#include "support/error_report.h"
#include "transfer/plc_names.h"

namespace kw {

namespace {
constexpr std::int32_t kTestIdleColour = 0xC0C0FF;
constexpr std::int32_t kTestRunningColour = 0xC0FFC0;
}  // namespace

// The test mode plays the PLC's part of a send: it exists only where the
// INI file switches it on, and is inert everywhere else.
void OCR::CommandTest_Click() {
  if (TestModeActive != kTrue) return;
  Guard g(env, u"");
  g([&] { g.setLocation(Daten.OrtPraefix + u".CommandTest_Click"); });
  // The timer changes first; the button follows only what the timer did,
  // so the two never disagree.
  bool running = false;
  if (!g([&] { running = deref(TimerTest).enabled(); })) return;
  if (running) {
    if (!g([&] { TimerTest->setEnabled(false); })) return;
    g([&] {
      surface.CommandTest.setCaption(u"Test starten");
      surface.CommandTest.setBackColor(kTestIdleColour);
    });
    return;
  }
  if (!g([&] { TimerTest->setEnabled(true); })) return;
  g([&] {
    surface.CommandTest.setCaption(u"Test abbrechen");
    surface.CommandTest.setBackColor(kTestRunningColour);
  });
  TimerTest_Timer();
}

// Whatever TestModeActive says now: a test started under an earlier Init
// must not outlive the mode being switched off, nor the teardown.
void OCR::stopTestMode() noexcept {
  if (!silently([&] {
        if (TimerTest) TimerTest->setEnabled(false);
      }))
    return;
  // Only a changed face is redrawn: a control that never ran a test keeps
  // its surface untouched through the teardown.
  silently([&] {
    if (surface.CommandTest.Caption() != u"Test starten") surface.CommandTest.setCaption(u"Test starten");
    if (surface.CommandTest.BackColor() != kTestIdleColour) surface.CommandTest.setBackColor(kTestIdleColour);
  });
}

void OCR::TimerTest_Timer() {
  if (TestModeActive != kTrue) return;
  Guard g(env, u"");
  g([&] { g.setLocation(Daten.OrtPraefix + u".TimerTest_Timer"); });
  g([&] { TestZaehler += 1; });
  // The text first, then the flag, as the PLC offers texts. The flag is
  // the Boolean true: the transfer from the PLC takes nothing else as set.
  g([&] {
    IGlobalObject& global = globalObject(env);
    global.WriteValue(plcTextName(MaschinenBezeichnung, Nummer, 1, 1),
                      Variant::str(formatNumber(TestZaehler, env.host.regional())));
    global.WriteValue(plcSendFlagName(MaschinenBezeichnung, Nummer), Variant::i2(kTrue));
  });
}

}  // namespace kw
