#include "transfer/check_var.h"

#include "control/record.h"
#include "support/error_report.h"

namespace kw {

std::int16_t CheckVar(const Variant& value, std::int16_t bound, const String& Ort, Environment& env) {
  std::int16_t result = kFalse;
  Guard g(env, u"");
  g([&] { g.setLocation(Ort + u".CheckVar"); });
  g([&] {
    // A value that is no array has no bound to reach: the template cannot
    // be cut, so it fails the check like one that is too short.
    if (value.isEmpty() || !value.isArray()) return;
    result = value.upperBound(1) >= bound ? kTrue : kFalse;
  });
  return result;
}

}  // namespace kw
