#pragma once
// What a page sends the bench: one JSON object a WebSocket message. The
// parser is the only code that reads a page's bytes, so it checks
// everything and never throws.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kw::web {

// The page's buttons; each stands for one key of the terminal view.
enum class Do {
  StationStatus,  // with `status` 0 to 9
  ReadRequest,
  SendTexts,
  ServerFail,
  ServerHeal,
  Language,
  Reset,
  LogLevel,
  LogFile,
  Test,
  PlcRetry,
  Edit,  // with `line`, the prompt's syntax
};

struct Hello {
  std::string token;
};

struct Action {
  std::uint64_t id = 0;  // the page's number for the answer
  std::string token;
  Do what = Do::Reset;
  int status = 0;
  std::string line;
};

// A message not taken, and the HTTP status its answer carries (400 or 413).
struct Refusal {
  int status = 400;
  std::string reason;
  std::uint64_t id = 0;  // the message's id when it had one
};

using PageMessage = std::variant<Hello, Action, Refusal>;

inline constexpr std::size_t kMaxMessageBytes = 4096;
inline constexpr std::size_t kMaxEditBytes = 1024;

PageMessage parsePageMessage(std::string_view text);

// The name of an action in the protocol ("reset", "station-status", ...).
const char* doName(Do what);

}  // namespace kw::web
