#pragma once
// `kw_ocr run`: one control in real time on the POSIX host, with the
// simulated world beside it, drawn in the terminal or run headless for a
// number of seconds.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "outside/text.h"

namespace kw::live {

struct Options {
  std::optional<std::string> ini;  // the module lies beside this file
  std::int16_t machine = 1;
  String name = u"M1";
  std::int32_t language = 1;
  std::optional<std::string> texts;
  std::int32_t stationStatus = 1;  // the embedded station is ready
  bool serverDown = false;
  std::optional<std::int64_t> ticks;  // headless for that many seconds
};

// Without a terminal and without --ticks the view runs this long.
inline constexpr std::int64_t kHeadlessSeconds = 8;

// Exit code 0, or 2 with a one-line message on err for what cannot start.
int run(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace kw::live
