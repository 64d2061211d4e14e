#pragma once
// The data step (the station's status) and the PLC state evaluation.
#include <cstdint>
#include <memory>

#include "control/record.h"
#include "outside/language_kit.h"

namespace kw {

bool SchrittDaten(SchnittstellenDaten& Daten, const std::shared_ptr<ILanguageSelector>& HmiLanguage,
                  const String& Ort);
void StatusAuswerten(SchnittstellenDaten& Daten, std::int16_t& Neu, std::int16_t& Alt, const String& Ort);

}  // namespace kw
