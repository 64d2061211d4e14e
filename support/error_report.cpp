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

// The report text with the title, flag and number of this moment (U, B, F).
String reportText(const ModuleState& m, const String& location) {
  return u"###U:" + m.reportTitle + u"### ###B:" + (m.reportFlag == -1 ? u"true" : u"false") + u"### ###F:" +
         decimal(m.reportNumber) + u"###" + location;
}

// One call of the component; a failure ends this report only.
void deliver(ModuleState& m, Environment& env, PendingReport& r) noexcept {
  try {
    bool first = false;
    if (m.reportCount == 0) {
      m.errorObject.reset();
      m.errorObject = env.errors.create();
      first = true;
    }
    if (r.dropped > 0) {
      r.number = kReportsDropped;
      r.description = reportsDroppedText(r.dropped);
      r.source = kRuntimeSource;
    }
    deref(m.errorObject).ErrMessage(r.number, r.description, r.source, r.text, first);
    // The count saturates: the object exists once it is positive, and a
    // second one must never be created while it does.
    if (m.reportCount < 32767) ++m.reportCount;
  } catch (...) {
    // The report itself failed; nothing of it may reach the reporting procedure.
  }
}

// Reports wait in the order they were raised, each packed as it was raised;
// a notice stands where the reports that found no room would have been.
void queue(ModuleState& m, double number, const String& description, const String& source,
           const String& location) noexcept {
  try {
    std::size_t waiting = 0;
    for (const auto& p : m.pending)
      if (p.dropped == 0) ++waiting;
    if (waiting < kMaxPendingReports) {
      m.pending.push_back(PendingReport{number, description, source, reportText(m, location), 0});
    } else if (!m.pending.empty() && m.pending.back().dropped > 0) {
      if (m.pending.back().dropped < INT32_MAX) ++m.pending.back().dropped;
    } else {
      m.pending.push_back(PendingReport{0, {}, {}, reportText(m, u"ReportError"), 1});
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
  try {
    PendingReport now{number, description, source, reportText(m, location), 0};
    deliver(m, env, now);
  } catch (...) {
    // No memory to pack the report: it is lost.
  }
  while (!m.pending.empty()) {
    PendingReport next = std::move(m.pending.front());
    m.pending.pop_front();
    deliver(m, env, next);
  }
  m.reporting = false;
}

}  // namespace kw
