#pragma once
// What the control did to the simulated components: a counter per operation
// (and per subject), an ordered history that tests inspect, and an optional
// trace that receives one line per call as it happens.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "outside/text.h"
#include "sim/sim_op.h"

namespace kw {

struct CallRecord {
  // An op's name ("ReadValue") or a life-cycle event of an object
  // ("create-global", "release-dataaccess", "advise", ...).
  std::string name;
  // Each argument as Variant::describe() writes it.
  std::vector<std::string> args;
  // The result as describe() writes it; empty when the call shows none.
  std::string result;
  bool failed = false;

  // The trace line: name, arguments, then " -> " and the result or FAIL.
  std::string line() const;
};

class CallLog {
 public:
  using Sink = std::function<void(const std::string&)>;

  // Counts one call of an op. Failed calls count too: a scenario's
  // `expect calls` counts attempts, whether the call raised or not.
  void count(SimOp op, const String* subject);
  std::int64_t calls(SimOp op) const;
  std::int64_t calls(SimOp op, const String& subject) const;
  // Every counter back to 0; the history stays.
  void resetCounts();

  // Appends to the history and writes the trace line.
  void record(CallRecord call);
  const std::deque<CallRecord>& history() const { return history_; }
  void clearHistory();
  // The oldest records give way when the history would take more bytes than
  // this (a long-running host would otherwise grow without end); the newest
  // record is always kept. The counters are not affected.
  static constexpr std::size_t kDefaultHistoryBytes = 1024 * 1024;
  void setHistoryBytes(std::size_t bytes);

  // An empty sink turns the trace off.
  void setTrace(Sink sink) { trace_ = std::move(sink); }

 private:
  std::array<std::int64_t, kSimOpCount> counts_{};
  std::map<SimOp, std::map<String, std::int64_t>> subjectCounts_;
  std::deque<CallRecord> history_;
  std::size_t historyBytes_ = 0;
  std::size_t historyBudget_ = kDefaultHistoryBytes;
  Sink trace_;

  void trimHistory();
};

}  // namespace kw
