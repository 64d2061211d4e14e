#include "sim/sim_global_object.h"

namespace kw {
namespace {

// A failed PLC call raises what any failed call of the server raises, with
// the store's reason in the description.
template <class Body>
auto throughStore(SimOp op, const String& name, Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const PlcFailure& failure) {
    throw ComError(hresult::Fail, u16(simOpName(op)) + u" " + u16(traceArg(name)) + u": " + u16(failure.what()),
                   String(simOpSource(op)));
  }
}

}  // namespace

SimGlobalObject::SimGlobalObject(std::shared_ptr<ServerState> state)
    : ServerObjectLife(std::move(state), ServerObject::Global) {}

std::int32_t SimGlobalObject::WriteValue(const String& name, const Variant& value) {
  return calls().run(SimOp::WriteValue, traceArgs(name, value), &name, [&] {
    throughStore(SimOp::WriteValue, name, [&] { state().plc->write(name, value); });
    return std::int32_t{0};
  });
}

Variant SimGlobalObject::ReadValue(const String& name) {
  return calls().run(SimOp::ReadValue, traceArgs(name), &name,
                     [&] { return throughStore(SimOp::ReadValue, name, [&] { return state().plc->read(name); }); });
}

}  // namespace kw
