/*
 * Reads and writes the plant's server variables, keeps a list of registered names and passes
 * events to advised sinks. The variable calls, Connect and the registrations go through run, which
 * checks for a planned failure before the body, so such a failure leaves the object unchanged;
 * advise and unadvise just leave a note. No call here requires Connect first. Sinks are plain
 * pointers that the object does not own.
 */
#include "sim/sim_data_access.h"

#include <algorithm>

namespace kw {

SimDataAccess::SimDataAccess(std::shared_ptr<ServerState> state)
    : ServerObjectLife(std::move(state), ServerObject::DataAccess) {}

Variant SimDataAccess::getValueWithTimeout(const String& name, std::int32_t timeout) {
  // The time-out goes into the trace alone; the lookup takes just the name.
  return calls().run(SimOp::ValueWithTimeoutGet, traceArgs(name, Variant::i4(timeout)), &name,
                     [&] { return state().plant.server.get(name); });
}

void SimDataAccess::putValueWithTimeout(String& name, std::int16_t& timeout, const Variant& value) {
  calls().run(SimOp::ValueWithTimeoutPut, traceArgs(name, Variant::i2(timeout), value), &name,
              [&] { state().plant.server.set(name, value); });
}

void SimDataAccess::Connect() {
  calls().run(SimOp::Connect, traceArgs(), nullptr, [&] { connected_ = true; });
}

void SimDataAccess::AddVariable(const String& name) {
  calls().run(SimOp::AddVariable, traceArgs(name), &name, [&] {
    if (std::find(registered_.begin(), registered_.end(), name) == registered_.end()) registered_.push_back(name);
  });
}

void SimDataAccess::RemoveVariable(const String& name) {
  calls().run(SimOp::RemoveVariable, traceArgs(name), &name, [&] {
    auto it = std::find(registered_.begin(), registered_.end(), name);
    // Thrown inside the body, so run records the call as failed.
    if (it == registered_.end())
      throw ComError(hresult::InvalidArg, u"RemoveVariable: " + u16(traceArg(name)) + u" is not registered", u"VSX");
    registered_.erase(it);
  });
}

void SimDataAccess::advise(IDataAccessEvents* sink) {
  if (!sink) {
    calls().note("advise", {"null"}, true);
    throw ComError(hresult::Pointer, u"advise: no sink", u"VSX");
  }
  calls().note("advise");
  if (std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) sinks_.push_back(sink);
}

void SimDataAccess::unadvise(IDataAccessEvents* sink) {
  // A sink has one entry however often it was advised, so one unadvise removes it and the next
  // raises.
  auto it = std::find(sinks_.begin(), sinks_.end(), sink);
  if (it == sinks_.end()) {
    calls().note("unadvise", {}, true);
    throw ComError(hresult::NoConnection, u"unadvise: the sink is not advised", u"VSX");
  }
  calls().note("unadvise");
  sinks_.erase(it);
}

int SimDataAccess::raiseNotify(const String& name) {
  int reached = 0;
  // Notify may change sinks_, which would invalidate iterators over it; a sink advised during the
  // event waits for the next one.
  const std::vector<IDataAccessEvents*> snapshot = sinks_;
  for (IDataAccessEvents* sink : snapshot) {
    // With A, B and C advised, if A unadvises B, B is skipped and the result is 2.
    if (std::find(sinks_.begin(), sinks_.end(), sink) == sinks_.end()) continue;
    sink->Notify(name);
    ++reached;
  }
  return reached;
}

}  // namespace kw
