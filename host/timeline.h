#pragma once
// A run drawn over virtual time, for `kw_ocr scenario --timeline OUT.svg`:
// the PLC's state, the station's status, the send flag and the read request
// as step lines, and every template transfer, log line and error report as a
// marker whose text shows on hover. Only changes are kept, and at most
// kMaxChanges per line and kMaxMarkers markers per lane (the first ones; the
// picture says how many more there were), so a run of a million ticks draws
// in bounded memory.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "outside/variant.h"

namespace kw::scenario {

class Timeline {
 public:
  enum class Line { PlcState, StationStatus, SendFlag, ReadRequest };
  static constexpr std::size_t kLines = 4;
  // A template transfer (the server's ValueWithTimeout get or put), a line
  // of the control's log, a report to the error-message component.
  enum class MarkerKind { Transfer, Log, Report };
  static constexpr std::size_t kMarkerLanes = 3;

  static constexpr std::size_t kMaxChanges = 10000;
  static constexpr std::size_t kMaxMarkers = 10000;

  // The value of a line from this tick on; nothing for "not known yet"
  // (before Init, no control). Repeats of the same value are not kept; a
  // change within a tick is kept as a step of no width.
  void sample(std::int64_t tick, Line line, const std::optional<Variant>& value);
  // label: "read" or "send", the log line's kind letter, or the report's error number.
  void mark(std::int64_t tick, MarkerKind kind, std::string label, std::string text);

  // A standalone SVG document of the ticks 0 to end.
  std::string svg(const std::string& title, std::int64_t end) const;

 private:
  struct Change {
    std::int64_t tick;
    std::string value;            // in the notation of the files; "none" when not known
    std::optional<double> level;  // where it is drawn; none for no number
  };
  struct Marker {
    std::int64_t tick;
    MarkerKind kind;
    std::string label;
    std::string text;
  };
  struct Series {
    std::vector<Change> changes;
    std::string last;  // the newest value, also when it was not kept
    std::int64_t dropped = 0;
    std::int64_t firstDropped = 0;  // the tick of the first change not kept
  };
  std::array<Series, kLines> series_;
  std::vector<Marker> markers_;
  std::array<std::size_t, kMarkerLanes> kept_{};
  std::array<std::int64_t, kMarkerLanes> droppedMarkers_{};
};

// Text for XML content and attribute values: markup characters escaped,
// characters that XML cannot hold replaced by U+FFFD.
std::string xmlEscape(std::string_view text);

}  // namespace kw::scenario
