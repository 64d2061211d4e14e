#pragma once
// The whole simulated outside of a control: the variable server with its
// plant, the language kit and the error-message component, all passing
// their calls through one SimCalls, so that one plan fails them, one log
// counts them and one trace shows them in order.
#include <cstdint>
#include <memory>
#include <optional>

#include "control/environment.h"
#include "sim/sim_calls.h"
#include "sim/sim_error_messages.h"
#include "sim/sim_language_kit.h"
#include "sim/sim_variable_server.h"

namespace kw {

class SimWorld {
 public:
  SimWorld();
  SimWorld(const SimWorld&) = delete;
  SimWorld& operator=(const SimWorld&) = delete;

  SimCalls& calls() { return *calls_; }
  const SimCalls& calls() const { return *calls_; }
  SimVariableServer& server() { return server_; }
  const SimVariableServer& server() const { return server_; }
  SimLanguageKit& kit() { return kit_; }
  const SimLanguageKit& kit() const { return kit_; }
  SimErrorMessages& errors() { return errors_; }
  const SimErrorMessages& errors() const { return errors_; }
  SimPlant& plant() { return server_.plant(); }
  const SimPlant& plant() const { return server_.plant(); }

  // `fail OP [N]` (none: until healed), limited to one subject or not.
  void fail(SimOp op, std::optional<std::int64_t> times = std::nullopt) { calls_->faults().fail(op, times); }
  void fail(SimOp op, const String& subject, std::optional<std::int64_t> times = std::nullopt) {
    calls_->faults().fail(op, subject, times);
  }
  // `heal OP`: every plan of the op, subject plans included.
  void heal(SimOp op) { calls_->faults().heal(op); }
  // `expect calls OP N`: failed calls are counted too.
  std::int64_t callCount(SimOp op) const { return calls_->log().calls(op); }
  // `reset-counts`.
  void resetCounts() { calls_->log().resetCounts(); }
  // `--trace`: one line per call on any component.
  void setTrace(CallLog::Sink sink) { calls_->log().setTrace(std::move(sink)); }
  // `notify "NAME"`.
  int notify(const String& name) { return server_.notify(name); }
  // `language N`.
  void setLanguage(std::int32_t language) { kit_.setLanguage(language); }

  // The environment a control gets in this world.
  Environment environment(IHostServices& host, ModuleState& module) {
    return Environment{host, server_, kit_, errors_, module};
  }

 private:
  std::shared_ptr<SimCalls> calls_;
  SimVariableServer server_;
  SimLanguageKit kit_;
  SimErrorMessages errors_;
};

}  // namespace kw
