#pragma once
// The control's working record and the stored state of its message lines.
#include <array>
#include <cstdint>
#include <memory>

#include "control/environment.h"
#include "control/surface.h"
#include "outside/com_error.h"
#include "outside/text.h"
#include "outside/variable_server.h"
#include "outside/variant.h"

namespace kw {

inline constexpr std::int16_t kTrue = -1;
inline constexpr std::int16_t kFalse = 0;

struct MeldeZeile {
  String Rohtext;
  String IndexText;
  String AnzeigeText;
  String Schluessel;
  String SchluesselAlt;
  double Zeit = 0;
  std::int16_t Nummer = 0;
};

struct SchnittstellenDaten {
  std::int16_t AnzahlVariablen = 0;
  std::shared_ptr<IVSXServer> VSX_ObjServer;
  std::shared_ptr<IVSXStation> VSX_ObjStation;
  std::int16_t Verbunden = 0;
  std::int16_t StationStatus = 0;
  std::int16_t Zustand = 0;
  String OrtPraefix;
  std::int16_t Beenden = 0;
  MeldeZeile FehlerZeile;
  MeldeZeile KommZeile;
  String StationName;
  Shape* ObjShapeKomm = nullptr;
  Label* ObjKommText = nullptr;
  Label* ObjFehlerText = nullptr;
  Button* ObjCommandLogFile = nullptr;
  String LogfilePath;
  String LogDatei;
  std::int32_t LogfileSize = 0;
  std::int16_t LogfileLevel = 0;
  std::int32_t Hoehe = 0;
  std::int16_t TimerNewConnection = 0;
  std::int16_t TimerTestConnection = 0;
  std::int16_t TimerTimeOut = 0;
  std::int16_t Schritt = 0;
  std::int16_t Zaehler = 0;
  std::int16_t AlleSenden = 0;
  String ZustandVariable;

  // Not a field of the design: how the shared procedures reach the outside.
  Environment* env = nullptr;
  // Not a field of the design either: the log name whose leftover reduced
  // copy has been looked for, so that it is looked for once, not per line.
  String logCopyChecked;
  // Not a field of the design: set by the first attempt to give the PLC a
  // state, so that a teardown back at design time still leaves it 0.
  bool PlcStateWritten = false;
};

struct ServerVariable {
  String Bezeichnung;
  String LeseName;
  String MeldeName;
  std::int16_t Dimension = 0;
  Variant Wert;
};

// The table of server variables, indexed 1 to 5; another index is error 9.
class ServerVariablenTabelle {
 public:
  ServerVariable& operator()(std::int32_t index) {
    if (index < 1 || index > 5) raise(rt::SubscriptOutOfRange);
    return entries_[static_cast<std::size_t>(index - 1)];
  }
  const ServerVariable& operator()(std::int32_t index) const {
    if (index < 1 || index > 5) raise(rt::SubscriptOutOfRange);
    return entries_[static_cast<std::size_t>(index - 1)];
  }

 private:
  std::array<ServerVariable, 5> entries_;
};

// 16-bit arithmetic as the design's fields follow it: wraps around.
inline std::int16_t add16(std::int16_t a, std::int32_t b) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::int32_t>(a) + b));
}

}  // namespace kw
