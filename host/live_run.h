#pragma once
// `kw_ocr run`: one control in real time on the POSIX host, with the
// simulated world beside it, drawn in the terminal or run headless for a
// number of seconds.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/plc_options.h"
#include "host/run_settings.h"
#include "host/web/listen_address.h"
#include "outside/text.h"

namespace kw::live {

// Bytes typed into a headless run once the control's timer has ticked that
// often; duringPass: typed while the next pass runs, as into a terminal
// while the control waits for its PLC.
struct ScriptedInput {
  std::int64_t afterTick = 0;
  std::string bytes;
  bool duringPass = false;
};

struct Options {
  std::optional<std::string> ini;  // the INI file itself, read and written as named
  std::int16_t machine = 1;
  String name = u"M1";
  std::int32_t language = 1;
  std::optional<std::string> texts;
  std::int32_t stationStatus = 1;  // the embedded station is ready
  bool serverDown = false;
  std::optional<std::int64_t> ticks;  // headless for that many seconds
  std::optional<std::string> record;  // the session is written there as a scenario
  std::optional<PlcOptions> plc;      // a real PLC behind the simulated server
  std::vector<ScriptedInput> input;   // headless runs only (tests)
  std::optional<web::ListenAddress> web;  // the page's server
  std::optional<std::string> webToken;    // else random on a non-loopback address, none on loopback
  bool noView = false;                    // no terminal view: until a stop signal (or --ticks)
};

// Without a terminal and without --ticks the view runs this long.
inline constexpr std::int64_t kHeadlessSeconds = 8;

// Exit codes besides 0.
inline constexpr int kCannotStart = 2;
inline constexpr int kInterrupted = 130;  // Ctrl-C or SIGINT, as a shell reports it

// Exit code 0, 130 after Ctrl-C, or 2 with a one-line message on err for what cannot start.
int run(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace kw::live
