/*
 * Turns a failed server call into an error line and sends the cycle to its waiting step.
 */
#include "transfer/transfer_guard.h"

#include "messages/message_lines.h"
#include "support/error_report.h"

namespace kw {

namespace {
constexpr std::int16_t kTransferError = 5;
constexpr std::int16_t kZustandTransferFailed = 5;
constexpr std::int16_t kStepWait = 40;
}  // namespace

void transferFailed(SchnittstellenDaten& Daten, const String& progress, const String& Ort,
                    const String& reportLocation, const std::shared_ptr<ILanguageSelector>& HmiLanguage) noexcept {
  if (Daten.env) {
    guarded(*Daten.env, reportLocation, [&] {
      SetzeFehlerZeile(u"$$$@Koppelwerk.Status.5$$$ " + progress, timeOfDay(*Daten.env), kTransferError, 0, kFalse,
                       Daten, Ort, HmiLanguage);
    });
  }
  // These stand outside the guarded call, so the state changes even when env is null or the error
  // line could not be set.
  Daten.Zustand = kZustandTransferFailed;
  Daten.Schritt = kStepWait;
  Daten.Zaehler = 0;
}

}  // namespace kw
