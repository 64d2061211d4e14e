#pragma once
// The data-access object: the server's own variables with a time-out, the
// set of registered variables and the Notify event to its advised sinks.
#include <memory>
#include <vector>

#include "outside/variable_server.h"
#include "sim/server_state.h"

namespace kw {

class SimDataAccess : public IDataAccess, private ServerObjectLife {
 public:
  explicit SimDataAccess(std::shared_ptr<ServerState> state);

  Variant getValueWithTimeout(const String& name, std::int32_t timeout) override;
  void putValueWithTimeout(String& name, std::int16_t& timeout, const Variant& value) override;
  void Connect() override;
  // A name registered twice stays registered once.
  void AddVariable(const String& name) override;
  // Raises E_INVALIDARG for a name that is not registered.
  void RemoveVariable(const String& name) override;
  // A sink advised twice gets each event once; a null sink is E_POINTER.
  void advise(IDataAccessEvents* sink) override;
  // A sink that is not advised is CONNECT_E_NOCONNECTION.
  void unadvise(IDataAccessEvents* sink) override;

  // Raises Notify on every advised sink; returns how many it reached. A
  // sink may unadvise others (or itself) inside the event: those no longer
  // advised are skipped.
  int raiseNotify(const String& name);

  bool connected() const { return connected_; }
  const std::vector<String>& registered() const { return registered_; }
  std::size_t sinkCount() const { return sinks_.size(); }

 private:
  bool connected_ = false;
  std::vector<String> registered_;
  std::vector<IDataAccessEvents*> sinks_;
};

}  // namespace kw
