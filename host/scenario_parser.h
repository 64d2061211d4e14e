#pragma once
// The scenario file as data: every line checked and turned into a command
// before anything runs. Parsing touches nothing outside the text it is given,
// so it can be fed any bytes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "outside/text.h"
#include "outside/variant.h"
#include "sim/sim_op.h"

namespace kw::scenario {

// A value as written. A bare whole number means a 16-bit integer where a
// variable's value is given; the record's fields and the surface's
// properties compare it by number, so it may be wider there.
struct Value {
  Variant variant;
  bool bare = false;
  std::int64_t number = 0;  // the bare number
};

// The outside operations that can fail and be counted: the simulation's, under its names.
using Op = SimOp;
std::string_view opName(Op op);

enum class ClickTarget { Reset, Level, LogFile, Test };

// The record fields and control members that `expect field` reads.
enum class Field {
  Zustand,
  Schritt,
  Zaehler,
  StationStatus,
  Verbunden,
  AlleSenden,
  Beenden,
  ZustandAlt,
  ZustandNeu,
  Initialisiert,
  AnzahlVariablen,
  LogfileLevel,
  LogfileSize,
  LogfilePath,
  LogDatei,
  TimerNewConnection,
  TimerTestConnection,
  TimerTimeOut,
  StationName,
  ZustandVariable,
  Hoehe,
};
std::string_view fieldName(Field f);

enum class SurfaceProperty {
  KommTextTextOff,
  FehlerTextTextOff,
  UeberschriftText,
  ShapeKommFillColor,
  CommandLogFileBackColor,
  CommandResetEnabled,
  CommandLevelCaption,
  CommandTestVisible,
  TimerEnabled,
};
std::string_view surfacePropertyName(SurfaceProperty p);

struct Command;

namespace cmd {
struct Ini { String key; String value; };
struct IniRemove { String key; };
struct NoIni {};
struct Clock {
  bool hasDate = false;
  int day = 0, month = 0, year = 0;
  int hour = 0, minute = 0, second = 0;
};
struct Text { std::int32_t language; String key; String text; };
struct Create {};
struct Init { std::int16_t nummer; std::int16_t aktuelleMaschine; String name; };
struct Tick { std::int64_t count; };
struct PlcSet { String name; Variant value; };
struct ServerSet { String name; Variant value; };
struct StationStatus { std::int32_t status; };
struct Fail {
  Op op;
  std::optional<String> variable;  // ReadValue and WriteValue only
  std::optional<std::int64_t> count;  // none: until healed
};
struct Heal { Op op; std::optional<String> variable; };
struct Click { ClickTarget target; };
struct Language { std::int32_t language; };
struct Resize { double height; };
struct Notify { String name; };
struct Terminate {};
struct Destroy {};
struct OnMessages { std::shared_ptr<const Command> command; };
struct ResetCounts {};

struct ExpectPlc { String name; Variant value; };
struct ExpectServer { String name; Variant value; };
struct ExpectField { Field field; Value value; };
struct ExpectSurface { SurfaceProperty property; Value value; };
struct ExpectLogCount { std::optional<String> kind; std::int64_t count; };
struct ExpectLogLine { std::int64_t index; String kind; String text; };  // 1 the oldest, -1 the newest
struct ExpectLogHas { String kind; String text; };
struct ExpectNoLog {};
struct ExpectLogSizeAtMost { std::int64_t bytes; };
struct ExpectReports { std::int64_t count; };
struct ExpectReportLast { double number; String text; };
struct ExpectCalls { Op op; std::optional<String> variable; std::int64_t count; };
struct ExpectIni { String key; String value; };
struct ExpectStarted { String text; };
struct ExpectHostAlive {};
}  // namespace cmd

using Action =
    std::variant<cmd::Ini, cmd::IniRemove, cmd::NoIni, cmd::Clock, cmd::Text, cmd::Create, cmd::Init, cmd::Tick,
                 cmd::PlcSet, cmd::ServerSet, cmd::StationStatus, cmd::Fail, cmd::Heal, cmd::Click, cmd::Language,
                 cmd::Resize, cmd::Notify, cmd::Terminate, cmd::Destroy, cmd::OnMessages, cmd::ResetCounts,
                 cmd::ExpectPlc, cmd::ExpectServer, cmd::ExpectField, cmd::ExpectSurface, cmd::ExpectLogCount,
                 cmd::ExpectLogLine, cmd::ExpectLogHas, cmd::ExpectNoLog, cmd::ExpectLogSizeAtMost,
                 cmd::ExpectReports, cmd::ExpectReportLast, cmd::ExpectCalls, cmd::ExpectIni, cmd::ExpectStarted,
                 cmd::ExpectHostAlive>;

struct Command {
  int line = 0;
  std::string text;  // the line as written, without its comment
  Action action;
};

struct ParseError {
  int line = 0;
  std::string reason;
};

struct ParseResult {
  std::vector<Command> commands;
  std::optional<ParseError> error;  // set: nothing of the file may run
  bool ok() const { return !error; }
};

// The largest count of one `tick` command; more would keep a run busy for hours.
inline constexpr std::int64_t kMaxTicks = 1'000'000;

// Parses the whole text of a scenario file (a UTF-8 byte order mark at its
// start is skipped). Stops at the first bad line.
ParseResult parseScenario(std::string_view text) noexcept;

// A value in the notation of the files, for messages.
std::string formatValue(const Variant& v);
std::string quote(StringView text);

}  // namespace kw::scenario
