#pragma once
// Which calls of the simulated components are to fail: per operation, once,
// a number of times or until healed, optionally only for one subject (the
// variable name of a ReadValue or WriteValue, or any other call's first
// name argument).
#include <cstdint>
#include <map>
#include <optional>

#include "outside/text.h"
#include "sim/sim_op.h"

namespace kw {

class FaultPlan {
 public:
  // times: the next that many matching calls fail; none: every one until
  // healed. A count of 0 or less plans nothing and removes an earlier plan.
  void fail(SimOp op, std::optional<std::int64_t> times = std::nullopt);
  void fail(SimOp op, const String& subject, std::optional<std::int64_t> times = std::nullopt);
  // Clears every plan of the op, those limited to a subject included.
  void heal(SimOp op);
  // Clears only the plan limited to that subject.
  void heal(SimOp op, const String& subject);
  void healAll();

  // Whether any plan of the op is still armed.
  bool failing(SimOp op) const;

  // Decides one call and uses up one planned failure when it fails. A plan
  // for the call's own subject is used before the op's general plan.
  bool takeFailure(SimOp op, const String* subject);

 private:
  // remaining < 0: until healed.
  struct Plan {
    std::int64_t remaining = -1;
  };
  static bool use(std::map<String, Plan>& plans, const String& key);

  // The general plan of an op is kept under the empty key beside the
  // subject plans; subjects are never empty in practice, and an empty
  // subject asks for the general plan anyway.
  std::map<SimOp, std::map<String, Plan>> plans_;
};

}  // namespace kw
