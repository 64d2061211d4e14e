#pragma once
// The server library's global object: the PLC's variables by name.
#include <memory>

#include "outside/variable_server.h"
#include "sim/server_state.h"

namespace kw {

class SimGlobalObject : public IGlobalObject, private ServerObjectLife {
 public:
  explicit SimGlobalObject(std::shared_ptr<ServerState> state);
  // Hands the value to the server's PLC store (in memory: kept exactly as
  // passed, its type included); returns status 0.
  std::int32_t WriteValue(const String& name, const Variant& value) override;
  Variant ReadValue(const String& name) override;
};

}  // namespace kw
