#pragma once
// What the view tells the engineer about their PLC program and their run:
// handshake values the control cannot take, texts it cannot carry, a map
// made for another machine, a language without texts. Plain functions, so
// that tests table them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/prompt.h"
#include "outside/text.h"
#include "outside/variant.h"

namespace kw::modbus {
class Map;
}

namespace kw::live {

// The PLC's handshake as far as it is known (none: not read).
struct Handshake {
  std::optional<Variant> sendFlag, readRequest;
  std::array<std::optional<Variant>, 6> texts;  // block 1 lines 1-3, block 2 lines 1-3
};

// The control compares its flags with the Boolean true (-1) and false (0):
// anything else is neither, and it says so.
bool neitherTrueNorFalse(const Variant& v);

// One line for each value of the handshake that the control cannot take as meant, send flag first.
std::vector<std::string> handshakeWarnings(const EditNames& names, const Handshake& h);

// The variables the control will use for this machine (state, send flag,
// read request, six texts) that the map does not have, in that order, each
// as "ROLE NAME": "the state Ch-1.M1_T_OCR<.mM1_ocr_zustand1>".
std::vector<std::string> missingNames(const modbus::Map& map, const String& stateName, const EditNames& names);

// Why the kit shows no texts in that language, or nothing when it has them.
// textsFile: a --texts file was laid over the embedded texts.
std::optional<std::string> languageWarning(std::int32_t language, const std::vector<std::int32_t>& languages,
                                           bool textsFile);

}  // namespace kw::live
