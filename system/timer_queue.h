#pragma once
// The timers of a host that fires them itself: due times on the host's own
// clock (real milliseconds for the program, virtual ones for the tests), the
// earliest first and those due together in the order they were made.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "outside/host_services.h"

namespace kw {

class TimerQueue {
 public:
  // Milliseconds that never step back.
  using Clock = std::function<std::int64_t()>;
  explicit TimerQueue(Clock clock);
  TimerQueue(const TimerQueue&) = delete;
  TimerQueue& operator=(const TimerQueue&) = delete;

  // The timer may outlive the queue; it then never fires.
  std::unique_ptr<ITimer> create(std::int32_t intervalMs, std::function<void()> onTick);
  // The earliest due time of an enabled timer whose handler is not running.
  std::optional<std::int64_t> nextDue() const;
  // Milliseconds until then (0 when overdue); -1 when no timer is waiting.
  std::int64_t msUntilNext() const;
  // Fires each timer due by now once, so that a handler slower than its
  // interval cannot hold the caller; each is due again one interval after
  // its tick began unless its handler restarts it.
  void fireDue();
  // Every enabled timer starts a full interval from now: the clock was set.
  void restart();

 private:
  struct State;
  class Timer;
  std::shared_ptr<const Clock> clock_;
  std::vector<std::shared_ptr<State>> timers_;
  std::vector<std::shared_ptr<State>> spare_;
  std::uint64_t made_ = 0;
};

}  // namespace kw
