#include "sim/sim_global_object.h"

namespace kw {

SimGlobalObject::SimGlobalObject(std::shared_ptr<ServerState> state)
    : ServerObjectLife(std::move(state), ServerObject::Global) {}

std::int32_t SimGlobalObject::WriteValue(const String& name, const Variant& value) {
  return calls().run(SimOp::WriteValue, {traceArg(name), traceArg(value)}, &name, [&] {
    state().plant.plc.set(name, value);
    return std::int32_t{0};
  });
}

Variant SimGlobalObject::ReadValue(const String& name) {
  return calls().run(SimOp::ReadValue, {traceArg(name)}, &name, [&] { return state().plant.plc.get(name); });
}

}  // namespace kw
