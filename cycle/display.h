#pragma once
// Brings the indicator and the two message labels up to date.
#include "control/record.h"

namespace kw {

void Anzeigen(SchnittstellenDaten& Daten, const String& Ort);

// The indicator colour of a state.
std::int32_t indicatorColour(std::int16_t zustand);

}  // namespace kw
