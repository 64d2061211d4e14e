/*
 * Marks the station as started and reports the plant's status, both through run; ErrorStatus does
 * not depend on Start.
 */
#include "sim/sim_station.h"

#include <limits>

namespace kw {

SimStation::SimStation(std::shared_ptr<ServerState> state)
    : ServerObjectLife(std::move(state), ServerObject::Station) {}

Variant SimStation::Start() {
  return calls().run(SimOp::Start, traceArgs(), nullptr, [&] {
    started_ = true;
    return Variant();
  });
}

Variant SimStation::ErrorStatus(String& stationName, std::int16_t& timeout) {
  return calls().run(SimOp::ErrorStatus, traceArgs(stationName, Variant::i2(timeout)), &stationName, [&] {
    std::int32_t status = state().plant.stationStatus;
    // A status of 3 goes out as 16 bits; 40000 stays 32 bits wide, as the cast below would make it
    // -25536.
    if (status < std::numeric_limits<std::int16_t>::min() || status > std::numeric_limits<std::int16_t>::max())
      return Variant::i4(status);
    return Variant::i2(static_cast<std::int16_t>(status));
  });
}

}  // namespace kw
