#pragma once
// The OCR station object: started once, then asked for its status.
#include <memory>

#include "outside/variable_server.h"
#include "sim/server_state.h"

namespace kw {

class SimStation : public IVSXStation, private ServerObjectLife {
 public:
  explicit SimStation(std::shared_ptr<ServerState> state);
  Variant Start() override;
  // The plant's station status, whatever station is named, as a 16-bit
  // integer; a status beyond 16 bits comes as a 32-bit integer, as a wider
  // server would send it, so the caller's conversion meets the overflow.
  Variant ErrorStatus(String& stationName, std::int16_t& timeout) override;
  bool started() const { return started_; }

 private:
  bool started_ = false;
};

}  // namespace kw
