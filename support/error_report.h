#pragma once
// The one way every procedure reports an unexpected error, and the guards
// that let a procedure go on with its next statement.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

#include "control/environment.h"
#include "outside/com_error.h"

namespace kw {

// Reports raised while a report is under way (the component's box processes
// messages, so other controls tick and report) wait, at most this many; the
// first that finds no room opens a notice that counts it and all that follow
// until there is room again.
inline constexpr std::size_t kMaxPendingReports = 64;
// The notice's number (vbObjectError + 1024) and its description; its source
// is the control's, its location "ReportError".
inline constexpr std::int32_t kReportsDropped = -2147221504 + 1024;
String reportsDroppedText(std::int32_t dropped);

// Packs the error into one call of the error-message component, created on
// the first report. A report raised while one is under way is delivered
// after it, in order, with the title, flag and number of the moment it was
// raised. A failure of a report itself is swallowed: it leaves the
// count unchanged, so the next report tries a new object.
void ReportError(double number, const String& description, const String& source, const String& location,
                 Environment& env) noexcept;

// The error in flight inside a catch block, as the control reports it.
ComError currentError() noexcept;

// Runs one statement; a failure is reported with the location text, asked
// of location() only then, and the caller goes on. Returns whether the
// statement succeeded.
template <class L, class F>
bool guardedAt(Environment& env, L&& location, F&& statement) noexcept {
  try {
    std::forward<F>(statement)();
    return true;
  } catch (...) {
    ComError e = currentError();
    ReportError(static_cast<double>(e.number()), e.description(), e.source(), location(), env);
    return false;
  }
}

template <class F>
bool guarded(Environment& env, const String& location, F&& statement) noexcept {
  return guardedAt(env, [&]() -> const String& { return location; }, std::forward<F>(statement));
}

// Runs one statement and skips a failure without a report.
template <class F>
bool silently(F&& statement) noexcept {
  try {
    std::forward<F>(statement)();
    return true;
  } catch (...) {
    return false;
  }
}

// A procedure's report guard: built once with the location text, then used
// around each statement: Guard g(env, ort); g([&] { ... });
// A location given in parts (the caller's text and the procedure's names)
// is joined only when a report or location() needs it: a pass reports
// rarely and names a location in every procedure. The parts must outlive the
// guard, or the next setLocation, unchanged. Without an environment the
// statements run silently.
class Guard {
 public:
  Guard(Environment& env, String location) : env_(&env), location_(std::move(location)) {}
  Guard(Environment& env, const String& caller, StringView procedure) : Guard(&env, caller, procedure) {}
  Guard(Environment* env, const String& caller, StringView procedure) : env_(env) { setLocation(caller, procedure); }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  template <class F>
  bool operator()(F&& statement) noexcept {
    if (!env_) return silently(std::forward<F>(statement));
    return guardedAt(*env_, [this]() -> const String& { return location(); }, std::forward<F>(statement));
  }
  const String& location() const {
    if (caller_) {
      location_.assign(*caller_).append(first_).append(second_);
      caller_ = nullptr;
    }
    return location_;
  }
  void setLocation(String location) {
    caller_ = nullptr;
    location_ = std::move(location);
  }
  void setLocation(const String& caller, StringView first, StringView second = {}) {
    caller_ = &caller;
    first_ = first;
    second_ = second;
  }

 private:
  Environment* env_;
  mutable const String* caller_ = nullptr;
  StringView first_;
  StringView second_;
  mutable String location_;
};

}  // namespace kw
