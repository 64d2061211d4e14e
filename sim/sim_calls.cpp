/*
 * Builds the error that a planned failure raises and adds life-cycle events to the same log that
 * run writes to.
 */
#include "sim/sim_calls.h"

namespace kw {

ComError injectedError(SimOp op, const String* subject) {
  String description = u"Simulated failure of " + u16(simOpName(op));
  if (subject && !subject->empty()) description += u" " + u16(traceArg(*subject));
  return ComError(hresult::Fail, std::move(description), String(simOpSource(op)));
}

void SimCalls::note(std::string name, std::vector<std::string> args, bool failed) noexcept {
  if (!log_.recording()) return;
  // The function is noexcept, so an exception leaving it would end the program.
  try {
    log_.record(CallRecord{std::move(name), std::move(args), {}, failed});
  } catch (...) {
  }
}

}  // namespace kw
