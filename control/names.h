#pragma once
// The names the control uses on the server, on the PLC and on disk, built
// from the machine's name (MB) and number (NR).
#include <cstdint>

#include "outside/text.h"

namespace kw {

// MB "_OCR_" NR.
String stationName(const String& MB, std::int16_t NR);

// The station's code template: the station name and "\OcrCodeTemplate".
String templateVariableName(const String& station);

// "Ch-1." MB "_T_OCR<.m" MB word suffix ">", MB exactly as passed: the PLC
// knows its variables by these names. For the state variable the word is
// "_ocr_zustand" and the suffix NR; the text lines take "_ocr_text" and
// NR "_" block line.
String plcVariableName(const String& MB, StringView word, StringView suffix);
String plcVariableName(const String& MB, StringView word, std::int16_t NR);

// A machine name made fit to be part of one file name: every character that
// could name another folder or file ('\\', '/', ':', '*', '?', '"', '<', '>',
// '|' and the control characters) becomes '_'.
String fileNamePart(StringView MB);

// folder "\" prefix "-" MB "_" NR ".log", MB through fileNamePart.
String logFileName(const String& folder, const String& prefix, const String& MB, std::int16_t NR);

// The error report's title: "Koppelwerk - OCR " NR.
String reportTitle(std::int16_t NR);

}  // namespace kw
