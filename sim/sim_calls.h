#pragma once
// The one door through which every call of the control on a simulated
// component passes: it is counted, failed when a failure is planned,
// recorded in the history and written to the trace while they have readers.
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "outside/com_error.h"
#include "outside/variant.h"
#include "sim/call_log.h"
#include "sim/fault_plan.h"

namespace kw {

// A call's arguments as its trace line shows them.
using TraceArgs = std::vector<std::string>;

// COM status codes the simulated components raise.
namespace hresult {
inline constexpr std::int32_t Fail = -2147467259;          // E_FAIL, 0x80004005
inline constexpr std::int32_t Pointer = -2147467261;       // E_POINTER, 0x80004003
inline constexpr std::int32_t InvalidArg = -2147024809;    // E_INVALIDARG, 0x80070057
inline constexpr std::int32_t NoConnection = -2147220992;  // CONNECT_E_NOCONNECTION, 0x80040200
}  // namespace hresult

// The error of a planned failure: E_FAIL, a description naming the op (and
// the subject), the source of the op's component.
ComError injectedError(SimOp op, const String* subject);

class SimCalls {
 public:
  FaultPlan& faults() { return faults_; }
  const FaultPlan& faults() const { return faults_; }
  CallLog& log() { return log_; }
  const CallLog& log() const { return log_; }

  // Runs one call: the body runs only when no failure is planned for it; an
  // exception of the body marks the call as failed and passes on. makeArgs
  // gives the call's arguments as the trace writes them; it is not called
  // while nobody reads the history or the trace: the call is then counted
  // and failed as planned, without an allocation of its own.
  template <class MakeArgs, class Body>
  auto run(SimOp op, MakeArgs&& makeArgs, const String* subject, Body&& body) -> decltype(body()) {
    using R = decltype(body());
    log_.count(op, subject);
    if (!log_.recording()) {
      if (faults_.takeFailure(op, subject)) throw injectedError(op, subject);
      return body();
    }
    CallRecord call{std::string(simOpName(op)), makeArgs(), {}, false};
    if (faults_.takeFailure(op, subject)) {
      call.failed = true;
      log_.record(std::move(call));
      throw injectedError(op, subject);
    }
    if constexpr (std::is_void_v<R>) {
      guard(call, body);
      log_.record(std::move(call));
    } else {
      R result = guard(call, body);
      if constexpr (std::is_same_v<R, Variant>)
        if (simOpHasResult(op)) call.result = result.describe();
      log_.record(std::move(call));
      return result;
    }
  }

  // A life-cycle event of an object (creation without an op, release,
  // advise): recorded and traced, never counted and never failed by a plan;
  // failed marks one that the component refused. Safe in a destructor: a
  // trace sink that throws is ignored.
  void note(std::string name, std::vector<std::string> args = {}, bool failed = false) noexcept;

 private:
  template <class Body>
  auto guard(CallRecord& call, Body& body) -> decltype(body()) {
    try {
      return body();
    } catch (...) {
      call.failed = true;
      log_.record(std::move(call));
      throw;
    }
  }

  FaultPlan faults_;
  CallLog log_;
};

// The arguments of a trace line.
inline std::string traceArg(const Variant& v) { return v.describe(); }
inline std::string traceArg(const String& s) { return Variant::str(s).describe(); }

// A call's arguments, formatted only when the call is recorded. The values
// are held by reference: use it within the call's own expression.
template <class... A>
auto traceArgs(const A&... values) {
  return [&values...] { return TraceArgs{traceArg(values)...}; };
}

}  // namespace kw
