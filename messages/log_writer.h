#pragma once
// The log file: one line per event, kind-lettered and time-stamped, reduced
// by a tenth of its limit when it outgrows it (at once to nine tenths of it
// when it is far over it). Never reports, never throws.
#include <cstdint>

#include "control/record.h"

namespace kw {

void SchreibeLog(const String& text, const String& kind, std::int16_t level, SchnittstellenDaten& Daten) noexcept;
void KuerzeLogDatei(SchnittstellenDaten& Daten, const String& logDatei) noexcept;

}  // namespace kw
