/*
 * Makes the server's objects over one ServerState, which they co-own, and lets the host count
 * them, list their registrations and raise their events. A plan can fail the creations that go
 * through run; the global object's is just noted. Data-access objects are also listed by weak
 * pointers, so notify and registeredVariables reach the live ones without prolonging their lives.
 */
#include "sim/sim_variable_server.h"

#include <algorithm>

#include "sim/sim_data_access.h"
#include "sim/sim_global_object.h"
#include "sim/sim_station.h"

namespace kw {
namespace {

// The connection step relies only on its creation; it has no member.
class SimServerObject : public IVSXServer, private ServerObjectLife {
 public:
  explicit SimServerObject(std::shared_ptr<ServerState> state)
      : ServerObjectLife(std::move(state), ServerObject::Server) {}
};

}  // namespace

SimVariableServer::SimVariableServer(std::shared_ptr<SimCalls> calls)
    : state_(std::make_shared<ServerState>(std::move(calls))) {}

std::shared_ptr<IGlobalObject> SimVariableServer::createGlobal() {
  auto object = std::make_shared<SimGlobalObject>(state_);
  calls().note("create-global");
  return object;
}

std::shared_ptr<IVSXServer> SimVariableServer::createServer() {
  return calls().run(SimOp::CreateServer, traceArgs(), nullptr,
                     [&]() -> std::shared_ptr<IVSXServer> { return std::make_shared<SimServerObject>(state_); });
}

std::shared_ptr<IVSXStation> SimVariableServer::createStation() {
  return calls().run(SimOp::CreateStation, traceArgs(), nullptr,
                     [&]() -> std::shared_ptr<IVSXStation> { return std::make_shared<SimStation>(state_); });
}

std::shared_ptr<IDataAccess> SimVariableServer::createDataAccess() {
  return calls().run(SimOp::CreateDataAccess, traceArgs(), nullptr, [&]() -> std::shared_ptr<IDataAccess> {
    auto object = std::make_shared<SimDataAccess>(state_);
    auto& list = state_->dataAccess;
    // Expired entries are dropped at each creation, which keeps the list from growing with every
    // object ever made. The order of the rest is kept, so the oldest stays first.
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& w) { return w.expired(); }), list.end());
    list.push_back(object);
    return object;
  });
}

void SimVariableServer::setPlcStore(std::shared_ptr<PlcStore> store) {
  // Global objects look up plc in the shared state at each call, so those already created use the
  // new store too.
  state_->plc = store ? std::move(store) : std::make_shared<MemoryPlc>(state_->plant.plc);
}

int SimVariableServer::notify(const String& name) {
  // Counts deliveries, not distinct sinks: one sink advised on two objects counts as 2.
  int reached = 0;
  // Each object is held for the length of its event, so a sink that lets
  // the object go inside Notify does not pull it away under the call.
  for (const auto& object : dataAccessObjects()) reached += object->raiseNotify(name);
  return reached;
}

std::int64_t SimVariableServer::liveObjects(ServerObject kind) const {
  // The enum value is the array index, so kServerObjectCount must cover each kind.
  auto i = static_cast<std::size_t>(kind);
  return state_->created[i] - state_->released[i];
}

std::int64_t SimVariableServer::createdObjects(ServerObject kind) const {
  return state_->created[static_cast<std::size_t>(kind)];
}

std::vector<String> SimVariableServer::registeredVariables() const {
  std::vector<String> names;
  // A name registered on two objects appears twice, as duplicates are dropped just within one
  // object.
  for (const auto& object : dataAccessObjects())
    names.insert(names.end(), object->registered().begin(), object->registered().end());
  return names;
}

std::vector<std::shared_ptr<SimDataAccess>> SimVariableServer::dataAccessObjects() const {
  std::vector<std::shared_ptr<SimDataAccess>> live;
  // lock gives null for an object already gone; the others stay alive as long as the caller holds
  // the result.
  for (const auto& w : state_->dataAccess)
    if (auto object = w.lock()) live.push_back(std::move(object));
  return live;
}

}  // namespace kw
