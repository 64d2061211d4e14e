#pragma once
// What the control did to the simulated components: a counter per operation
// (and per subject), an ordered history that tests inspect while they read
// it, and an optional trace that receives one line per call as it happens.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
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

  // The history is kept only while a reader holds one of these (tests, the
  // stand-ins' SimHistory): formatting every call's arguments is most of
  // what a simulated call costs. When the last reader goes, the history is
  // emptied, so that a later reader does not find calls with a gap before its own.
  class Reader {
   public:
    explicit Reader(CallLog& log) : log_(&log) { ++log.readers_; }
    Reader(Reader&& other) noexcept : log_(other.log_) { other.log_ = nullptr; }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    Reader& operator=(Reader&&) = delete;
    ~Reader() {
      if (log_ && --log_->readers_ == 0) log_->clearHistory();
    }

   private:
    CallLog* log_;
  };
  [[nodiscard]] Reader readHistory() { return Reader(*this); }
  // Whether a call needs to be recorded at all: a history reader or a trace.
  bool recording() const { return readers_ > 0 || static_cast<bool>(trace_); }

  // Writes the trace line and appends to the history while it has a reader.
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
  // Hashed: the subjects are the PLC's long names, alike in their first
  // twenty characters, counted in every call.
  std::array<std::unordered_map<String, std::int64_t>, kSimOpCount> subjectCounts_;
  std::deque<CallRecord> history_;
  std::size_t historyBytes_ = 0;
  std::size_t historyBudget_ = kDefaultHistoryBytes;
  std::size_t readers_ = 0;
  Sink trace_;

  void trimHistory();
};

}  // namespace kw
