#pragma once
// What the simulated server's objects share with the server that made them.
// Each object holds it, so an object that outlives the server stays sound.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/plc_store.h"
#include "sim/sim_calls.h"
#include "sim/sim_plant.h"

namespace kw {

class SimDataAccess;

enum class ServerObject { Global, Server, Station, DataAccess };
inline constexpr std::size_t kServerObjectCount = 4;
// "global", "server", "station", "dataaccess": the tail of "release-…".
std::string serverObjectName(ServerObject kind);

struct ServerState {
  explicit ServerState(std::shared_ptr<SimCalls> c) : calls(std::move(c)) {}
  SimPlant plant;
  // What ReadValue and WriteValue reach: the plant's PLC unless a link is set.
  std::shared_ptr<PlcStore> plc = std::make_shared<MemoryPlc>(plant.plc);
  std::shared_ptr<SimCalls> calls;
  std::array<std::int64_t, kServerObjectCount> created{};
  std::array<std::int64_t, kServerObjectCount> released{};
  // The data-access objects that a Notify may reach.
  std::vector<std::weak_ptr<SimDataAccess>> dataAccess;
};

// Counts an object of the server from its construction to its release and
// notes the release in the history ("release-station").
class ServerObjectLife {
 public:
  ServerObjectLife(std::shared_ptr<ServerState> state, ServerObject kind);
  ~ServerObjectLife();
  ServerObjectLife(const ServerObjectLife&) = delete;
  ServerObjectLife& operator=(const ServerObjectLife&) = delete;

 protected:
  ServerState& state() { return *state_; }
  SimCalls& calls() { return *state_->calls; }

 private:
  std::shared_ptr<ServerState> state_;
  ServerObject kind_;
};

}  // namespace kw
