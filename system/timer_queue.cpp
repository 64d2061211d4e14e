/*
 * Keeps timers that fire only when the host calls fireDue(). Each timer is a State shared by the
 * queue and the Timer handed to the caller, so either may go first. The host asks msUntilNext()
 * how long it can wait, then calls fireDue(), which runs the due handlers and drops the states of
 * destroyed timers.
 */
#include "system/timer_queue.h"

#include <algorithm>

namespace kw {

struct TimerQueue::State {
  std::shared_ptr<const Clock> clock;
  std::int32_t interval = 0;
  bool enabled = false;
  bool firing = false;
  std::int64_t due = 0;
  std::uint64_t order = 0;
  std::function<void()> onTick;

  // A timer whose handler is running does not count, so a nested fireDue() cannot enter that
  // handler again.
  bool waiting() const { return enabled && onTick && !firing; }
};

class TimerQueue::Timer : public ITimer {
 public:
  explicit Timer(std::shared_ptr<State> s) : s_(std::move(s)) {}
  ~Timer() override {
    // The queue still holds the state; the empty handler marks it for removal at the end of the
    // next fireDue().
    s_->enabled = false;
    s_->onTick = nullptr;
  }
  void setEnabled(bool enabled) override {
    // Enabling a timer that already runs also starts its interval afresh.
    if (enabled) s_->due = (*s_->clock)() + s_->interval;
    s_->enabled = enabled;
  }
  bool enabled() const override { return s_->enabled; }
  void setInterval(std::int32_t ms) override {
    s_->interval = ms;
    if (s_->enabled) s_->due = (*s_->clock)() + ms;
  }
  std::int32_t interval() const override { return s_->interval; }

 private:
  std::shared_ptr<State> s_;
};

TimerQueue::TimerQueue(Clock clock) : clock_(std::make_shared<const Clock>(std::move(clock))) {}

std::unique_ptr<ITimer> TimerQueue::create(std::int32_t intervalMs, std::function<void()> onTick) {
  auto s = std::make_shared<State>();
  s->clock = clock_;
  s->interval = intervalMs;
  s->onTick = std::move(onTick);
  s->order = made_++;
  timers_.push_back(s);
  return std::make_unique<Timer>(s);
}

std::optional<std::int64_t> TimerQueue::nextDue() const {
  std::optional<std::int64_t> best;
  for (const auto& t : timers_)
    if (t->waiting() && (!best || t->due < *best)) best = t->due;
  return best;
}

std::int64_t TimerQueue::msUntilNext() const {
  std::optional<std::int64_t> due = nextDue();
  if (!due) return -1;
  return std::max<std::int64_t>(*due - (*clock_)(), 0);
}

void TimerQueue::fireDue() {
  // The list of the last firing, reused; a handler that fires the queue
  // again finds it taken and makes one of its own.
  std::vector<std::shared_ptr<State>> due = std::move(spare_);
  due.clear();
  // Read once, so a timer that falls due while the handlers run waits for the next call.
  const std::int64_t now = (*clock_)();
  for (const auto& t : timers_)
    if (t->waiting() && t->due <= now) due.push_back(t);
  std::sort(due.begin(), due.end(),
            [](const auto& a, const auto& b) { return a->due != b->due ? a->due < b->due : a->order < b->order; });
  for (const auto& t : due) {
    // An earlier handler may have stopped or destroyed it.
    if (!t->waiting()) continue;
    // Set before the tick, so that a restart by the handler wins. A tick begun at 1000 with
    // interval 250 is due at 1250; the minimum of 1 keeps an interval of 0 from being due again in
    // the same millisecond.
    t->due = (*clock_)() + std::max<std::int32_t>(t->interval, 1);
    t->firing = true;
    // The copy keeps the function alive when the handler destroys its own timer, which empties
    // onTick.
    auto tick = t->onTick;
    tick();
    t->firing = false;
  }
  std::erase_if(timers_, [](const auto& t) { return !t->onTick; });
  due.clear();
  spare_ = std::move(due);
}

void TimerQueue::restart() {
  const std::int64_t now = (*clock_)();
  for (const auto& t : timers_)
    if (t->enabled) t->due = now + t->interval;
}

}  // namespace kw
