#include "support/error_report.h"

#include <cstdint>
#include <new>
#include <utility>

namespace kw {

ComError currentError() noexcept {
  try {
    throw;
  } catch (const ComError& e) {
    return e;
  } catch (const std::bad_alloc&) {
    return ComError(rt::OutOfMemory, runtimeDescription(rt::OutOfMemory), kRuntimeSource);
  } catch (...) {
    return ComError(rt::InternalError, runtimeDescription(rt::InternalError), kRuntimeSource);
  }
}

String reportsDroppedText(std::int32_t dropped) {
  return decimal(dropped) + (dropped == 1 ? u" error report" : u" error reports") + u" dropped: more than " +
         decimal(static_cast<std::int32_t>(kMaxPendingReports)) + u" were waiting while a report was under way";
}

namespace {

// One call of the component; a failure ends this report only.
void deliver(ModuleState& m, Environment& env, double number, const String& description, const String& source,
             const String& location, std::int32_t dropped) noexcept {
  try {
    String flagText = m.reportFlag == -1 ? u"true" : u"false";
    bool first = false;
    if (m.reportCount == 0) {
      m.errorObject.reset();
      m.errorObject = env.errors.create();
      first = true;
    }
    const bool notice = dropped > 0;
    String text = u"###U:" + m.reportTitle + u"### ###B:" + flagText + u"### ###F:" + decimal(m.reportNumber) +
                  u"###" + (notice ? String(u"ReportError") : location);
    double n = notice ? kReportsDropped : number;
    String d = notice ? reportsDroppedText(dropped) : description;
    String s = notice ? String(kRuntimeSource) : source;
    deref(m.errorObject).ErrMessage(n, d, s, text, first);
    // The count saturates: the object exists once it is positive, and a
    // second one must never be created while it does.
    if (m.reportCount < 32767) ++m.reportCount;
  } catch (...) {
    // The report itself failed; nothing of it may reach the reporting procedure.
  }
}

// Reports wait in the order they were raised; a notice stands where the
// reports that found no room would have been.
void queue(ModuleState& m, double number, const String& description, const String& source,
           const String& location) noexcept {
  try {
    std::size_t waiting = 0;
    for (const auto& p : m.pending)
      if (p.dropped == 0) ++waiting;
    if (waiting < kMaxPendingReports) {
      m.pending.push_back(PendingReport{number, description, source, location, 0});
    } else if (!m.pending.empty() && m.pending.back().dropped > 0) {
      if (m.pending.back().dropped < INT32_MAX) ++m.pending.back().dropped;
    } else {
      m.pending.push_back(PendingReport{0, {}, {}, {}, 1});
    }
  } catch (...) {
    // No memory for the queue: this report is lost.
  }
}

}  // namespace

void ReportError(double number, const String& description, const String& source, const String& location,
                 Environment& env) noexcept {
  ModuleState& m = env.module;
  if (m.reporting) return queue(m, number, description, source, location);
  m.reporting = true;
  deliver(m, env, number, description, source, location, 0);
  while (!m.pending.empty()) {
    const PendingReport next = std::move(m.pending.front());
    m.pending.pop_front();
    deliver(m, env, next.number, next.description, next.source, next.location, next.dropped);
  }
  m.reporting = false;
}

}  // namespace kw
