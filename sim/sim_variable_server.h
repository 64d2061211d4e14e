#pragma once
// The simulated variable server VSX: creates the global object, the server,
// station and data-access objects over one simulated plant, and lets a test
// or the scenario runner look at the plant and at the objects' lives.
#include <cstdint>
#include <memory>
#include <vector>

#include "outside/variable_server.h"
#include "sim/sim_data_access.h"
#include "sim/server_state.h"

namespace kw {

class SimVariableServer : public IVariableServer {
 public:
  explicit SimVariableServer(std::shared_ptr<SimCalls> calls = std::make_shared<SimCalls>());

  // Never fails ("create-global" in the history, not an op).
  std::shared_ptr<IGlobalObject> createGlobal() override;
  // Ops create-server, create-station, create-dataaccess: a failing
  // creation raises and creates nothing.
  std::shared_ptr<IVSXServer> createServer() override;
  std::shared_ptr<IVSXStation> createStation() override;
  std::shared_ptr<IDataAccess> createDataAccess() override;

  SimPlant& plant() { return state_->plant; }
  const SimPlant& plant() const { return state_->plant; }
  SimCalls& calls() { return *state_->calls; }

  // The PLC that the global object reads and writes; none: the plant's own.
  void setPlcStore(std::shared_ptr<PlcStore> store);
  PlcStore& plcStore() { return *state_->plc; }

  // Raises Notify(name) on every live data-access object; returns the
  // number of sinks reached.
  int notify(const String& name);

  // Objects created minus those released, per kind.
  std::int64_t liveObjects(ServerObject kind) const;
  std::int64_t createdObjects(ServerObject kind) const;
  // The variables registered on the live data-access objects, in order.
  std::vector<String> registeredVariables() const;
  // The live data-access objects, oldest first.
  std::vector<std::shared_ptr<SimDataAccess>> dataAccessObjects() const;

 private:
  std::shared_ptr<ServerState> state_;
};

}  // namespace kw
