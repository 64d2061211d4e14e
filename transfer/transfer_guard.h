#pragma once
// The guard of the server reads and writes inside a transfer: a failure is
// shown on the error line with number 5 and the progress text, and the cycle
// goes to its waiting step.
#include <memory>
#include <utility>

#include "control/record.h"
#include "outside/language_kit.h"

namespace kw {

// Error line "$$$@Koppelwerk.Status.5$$$ " progress, number 5; Zustand 5,
// Schritt 40, Zaehler 0. A failure while setting the line is reported with
// reportLocation.
void transferFailed(SchnittstellenDaten& Daten, const String& progress, const String& Ort,
                    const String& reportLocation, const std::shared_ptr<ILanguageSelector>& HmiLanguage) noexcept;

// Runs the server call; returns whether it succeeded.
template <class F>
bool transferGuarded(SchnittstellenDaten& Daten, const String& progress, const String& Ort,
                     const String& reportLocation, const std::shared_ptr<ILanguageSelector>& HmiLanguage,
                     F&& call) noexcept {
  try {
    std::forward<F>(call)();
    return true;
  } catch (...) {
    transferFailed(Daten, progress, Ort, reportLocation, HmiLanguage);
    return false;
  }
}

}  // namespace kw
