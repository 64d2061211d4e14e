#pragma once
// The state a page draws, as one JSON message built on the loop's thread
// from the same snapshots the terminal view renders, and the live chart's
// history of the last five minutes.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "host/view.h"

namespace kw::web {

class Chart {
 public:
  enum Row { PlcState, StationStatus, SendFlag, ReadRequest, Connected, PlcLink };
  static constexpr std::size_t kRows = 6;
  static constexpr std::int64_t kWindowMs = 5 * 60 * 1000;
  static const std::array<const char*, kRows> kNames;

  struct Change {
    std::int64_t ms;
    std::string value;            // as the view writes it
    std::optional<double> level;  // where it is drawn; none for no number
  };

  // The row's value from ms on; repeats are not kept, and what lies before the
  // window goes, but for the last change before it (the value at its start).
  void sample(std::int64_t ms, Row row, const std::string& value, std::optional<double> level);
  const std::deque<Change>& changes(Row row) const { return rows_[row]; }

 private:
  std::array<std::deque<Change>, kRows> rows_;
};

// The number a Variant is drawn at: numbers as they are, true 1, false 0.
std::optional<double> levelOf(const Variant& v);

struct Frame {
  const view::SurfaceView* surface = nullptr;
  const view::WorldView* world = nullptr;
  std::vector<std::string> health;  // the view's health rows
  std::vector<std::string> log;     // the log's newest lines
  std::vector<std::string> trace;   // the newest outside calls
  const Chart* chart = nullptr;
  bool plcLink = false;             // --plc: the link's row and the retry button
  std::int64_t nowMs = 0;           // the chart's time
  std::int64_t sentAtMs = 0;        // the wall clock when the frame was made, for the latency's measure
};

std::string stateMessage(const Frame& f);

}  // namespace kw::web
