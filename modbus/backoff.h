#pragma once
// When a link that failed may try again: 1 s after the first failure, then
// twice as long after each further one, up to 30 s; a success starts over.
#include <cstdint>

namespace kw::modbus {

class Backoff {
 public:
  static constexpr std::int64_t kFirstMs = 1000;
  static constexpr std::int64_t kLongestMs = 30000;

  void failed(std::int64_t nowMs);
  void succeeded();
  // The next attempt may be made now; a failure of it still waits longer.
  void tryNow() { nextMs_ = 0; }
  bool mayTry(std::int64_t nowMs) const { return nowMs >= nextMs_; }
  // 0 when an attempt may be made now.
  std::int64_t waitMs(std::int64_t nowMs) const { return mayTry(nowMs) ? 0 : nextMs_ - nowMs; }

 private:
  std::int64_t delayMs_ = 0;  // of the last failure; 0: none since a success
  std::int64_t nextMs_ = 0;
};

}  // namespace kw::modbus
