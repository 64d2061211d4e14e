/*
 * Sets the earliest next attempt; failures in a row wait 1, 2, 4, 8, 16, then 30 s.
 */
#include "modbus/backoff.h"

#include <algorithm>

namespace kw::modbus {

void Backoff::failed(std::int64_t nowMs) {
  delayMs_ = delayMs_ == 0 ? kFirstMs : std::min(delayMs_ * 2, kLongestMs);
  nextMs_ = nowMs + delayMs_;
}

void Backoff::succeeded() {
  delayMs_ = 0;
  nextMs_ = 0;
}

}  // namespace kw::modbus
