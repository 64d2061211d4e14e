#pragma once
// What a view shows of the link to a PLC.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "outside/text.h"
#include "outside/variant.h"

namespace kw::modbus {

struct ReadValue {
  String name;
  std::optional<Variant> value;  // none: the read failed
};

struct LinkStatus {
  std::string address;  // "HOST:PORT"
  int unit = 1;
  bool connected = false;
  std::string lastError;                 // the last failure's reason; empty: none yet
  std::optional<double> roundTripMs;     // of the last request answered
  std::int64_t retryInMs = 0;            // while waiting after a failed connection
  std::vector<ReadValue> lastPass;       // the reads of the last pass, in order
  // Texts refused unwritten (too long for their registers, a character that
  // Windows-1252 lacks), with the reason, until a write of the name succeeds:
  // the control's writes, and the user's own edits.
  std::map<String, std::string> refusedTexts;
  std::map<String, std::string> refusedEdits;
  // Each name's value at its last read or write that succeeded: a text the
  // control reads only when the PLC offers it is known between the offers.
  std::map<String, Variant> lastKnown;
  std::vector<String> unmapped;          // names asked for that the map does not have
};

}  // namespace kw::modbus
