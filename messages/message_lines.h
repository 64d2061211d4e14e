#pragma once
// The communication line and the error line: text keys between "$$$"
// markers resolved in the operator's language, with a one-entry cache.
#include <cstdint>
#include <memory>

#include "control/record.h"
#include "outside/language_kit.h"

namespace kw {

String HoleIndexText(const String& key, const String& Ort, const std::shared_ptr<ILanguageSelector>& HmiLanguage,
                     Environment& env);

void SetzeKommZeile(const String& text, double zeit, std::int16_t logLevel, std::int16_t reLookup,
                    SchnittstellenDaten& Daten, const String& Ort,
                    const std::shared_ptr<ILanguageSelector>& HmiLanguage);

void SetzeFehlerZeile(const String& text, double zeit, std::int16_t nummer, std::int16_t logLevel,
                      std::int16_t reLookup, SchnittstellenDaten& Daten, const String& Ort,
                      const std::shared_ptr<ILanguageSelector>& HmiLanguage);

// Remaining seconds as mm:ss (minutes not limited to two digits).
String ZeitString(double seconds, const String& Ort, Environment& env);

// The current time of day (the fraction of the present OLE date).
double timeOfDay(Environment& env);

}  // namespace kw
