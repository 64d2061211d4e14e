#include "support/error_report.h"

#include <new>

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

void ReportError(double number, const String& description, const String& source, const String& location,
                 Environment& env) noexcept {
  ModuleState& m = env.module;
  // A report raised while a report is under way (the component processing
  // messages, say) would recurse without end; it is dropped.
  if (m.reporting) return;
  m.reporting = true;
  try {
    String flagText = m.reportFlag == -1 ? u"true" : u"false";
    bool first = false;
    if (m.reportCount == 0) {
      m.errorObject.reset();
      m.errorObject = env.errors.create();
      first = true;
    }
    String text = u"###U:" + m.reportTitle + u"### ###B:" + flagText + u"### ###F:" + decimal(m.reportNumber) +
                  u"###" + location;
    double n = number;
    String d = description;
    String s = source;
    deref(m.errorObject).ErrMessage(n, d, s, text, first);
    // The count saturates: the object exists once it is positive, and a
    // second one must never be created while it does.
    if (m.reportCount < 32767) ++m.reportCount;
  } catch (...) {
    // The report itself failed; nothing of it may reach the reporting procedure.
  }
  m.reporting = false;
}

}  // namespace kw
