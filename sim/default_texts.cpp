// This file is UTF-8; the umlauts below rely on the compiler reading and
// writing UTF-8 (GCC's default; MSVC needs /utf-8).
#include "sim/default_texts.h"

#include <stdexcept>

#include "sim/text_file.h"

namespace kw {

std::string_view defaultTextSource() {
  return R"(# Default texts of the simulated language kit
# Title of the surface, after the station name
1 @OCR.0 = OCR-Station
2 @OCR.0 = OCR station

# Captions of the two message lines
1 @Koppelwerk.System.1 = Kommunikation
2 @Koppelwerk.System.1 = Communication
1 @Koppelwerk.System.2 = Fehler
2 @Koppelwerk.System.2 = Error

# Steps of the cycle
1 @Koppelwerk.System.11 = Warten auf Start
2 @Koppelwerk.System.11 = Waiting to start
1 @Koppelwerk.System.12 = Verbindungsaufbau
2 @Koppelwerk.System.12 = Connecting to the server
1 @Koppelwerk.System.13 = Warten auf erneuten Test
2 @Koppelwerk.System.13 = Waiting to test again
1 @Koppelwerk.System.14 = Datenaustausch läuft
2 @Koppelwerk.System.14 = Data exchange running

# Faults of the link and of the station
1 @Koppelwerk.Status.4 = Keine Verbindung zum Variablenserver
2 @Koppelwerk.Status.4 = No connection to the variable server
1 @Koppelwerk.Status.5 = Datenübertragung fehlgeschlagen
2 @Koppelwerk.Status.5 = Data transfer failed
1 @Koppelwerk.Status.20 = Status der OCR-Station nicht lesbar
2 @Koppelwerk.Status.20 = OCR station status cannot be read
1 @Koppelwerk.Status.50 = OCR-Station nicht bereit
2 @Koppelwerk.Status.50 = OCR station not ready
1 @Koppelwerk.Status.52 = OCR-Station beschäftigt
2 @Koppelwerk.Status.52 = OCR station busy
1 @Koppelwerk.Status.53 = OCR-Station gestört
2 @Koppelwerk.Status.53 = OCR station fault
1 @Koppelwerk.Status.54 = OCR-Station im Handbetrieb
2 @Koppelwerk.Status.54 = OCR station in manual mode
)";
}

TextDatabase defaultTextDatabase() {
  TextDatabase db;
  // The source is ours; a fault in it is a fault of this file, caught by its test.
  if (auto error = parseTextDatabase(defaultTextSource(), db))
    throw std::logic_error("default texts: " + error->message());
  return db;
}

}  // namespace kw
